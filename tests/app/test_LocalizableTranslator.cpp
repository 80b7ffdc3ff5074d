// The English string table covers the keys the interface shows as texts.
#include "app/LocalizableTranslator.h"
#include "reader/NoteMenuItems.h"

#include <gtest/gtest.h>

TEST(LocalizableTranslator, EveryNoteMenuItemHasAnEnglishTitle)
{
    const LocalizableTranslator table;
    NoteMenuItems::Conditions c;
    c.hasPicture = c.hasText = c.wide = c.roomy = true;
    c.displayMode = 1;
    QList<NoteMenuItems::Item> items;
    // Every item: in and out of a discussion, both forms of show/hide and of the styles toggle.
    for (const bool forum : { false, true })
        for (const bool hidden : { false, true })
            for (const bool quick : { false, true }) {
                c.forumMode = forum;
                c.hidden = hidden;
                c.quickStyles = quick;
                items += NoteMenuItems::items(c);
            }
    const QStringList keys = table.englishKeys();
    for (const auto &item : items)
        EXPECT_TRUE(item.title.isEmpty() || keys.contains(item.title)) << item.title.toStdString();
}
