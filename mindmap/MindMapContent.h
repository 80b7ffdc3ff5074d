#pragma once
// What a mind-map node shows, computed from its note once per build: plain values only (texts,
// sizes, colours, copies of the comment items), so that drawing on other threads never reads a
// record. Rectangles are node-local (relative to the node's frame origin).
// Thread contract: a value type; a node hands out copies under its content lock.
#include "base/HotWordScanner.h"
#include "base/RgbaColor.h"
#include "platform/uikit/AttributedString.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// How one comment text is laid out, keyed by the text itself (two comments with one text share
// a record).
struct MindMapLayoutRecord
{
    float height = 0; // at the node's text scale
    float fontSize = 0; // the font size times the text scale
    QString font; // font name
    // Texts with hashtags: the parser's rich text and its hot-word ranges.
    std::optional<ui::AttributedString> attrString;
    QList<HotWordRecord> rangesOfHotWords;
    // Linked notes' question texts with emphasis.
    std::optional<ui::AttributedString> attrStr;
};

struct MindMapContent
{
    QString noteString; // the title as shown
    QString highlightString; // the excerpt text as shown
    std::optional<ui::AttributedString> highlightAttributed; // set when emphasis applied
    QVariantMap highlightPic; // the excerpt picture record, when the node shows one
    float noteTextHeight = 0;
    float highlightTextHeight = 0;
    float highlightFontSize0 = 34; // the excerpt working size, before the text scale
    float highlightH0 = 0; // the node's height without its comments
    QRectF labelFrame;
    QHash<QString, MindMapLayoutRecord> heightMap;
    QList<QRectF> subRectArr; // one per comment item, in the note's comment order
    QHash<QString, RgbaColor> lnkMap; // linked note id -> colour of its link comment
    QHash<QString, QRectF> linkNotesMap; // linked note id -> band of its link comment
    QString badgeText;
    QFont badgeTextFont;
    QSizeF badgeTextSize;
    QDateTime refreshDate;

    // Copies of what the note held when the content was computed.
    QString notetitle;
    QString highlightText;
    QList<QVariantMap> items; // the comment items as shown (link comments turned into link items)
    // Per item: the stored item carried a "noteid" of its own (merged notes' items), so it is no
    // mind link and draws no link icon.
    QList<bool> itemsWithOwnNoteid;
    QString bookmd5; // the note's book, for pictures of page regions
    QStringList audioList;
    QList<QVariantMap> links; // the note's links to other notes ({"noteid", "linktext"})
    QSet<QString> mergedLinkTargets; // link items whose target is merged into another note
    QString titleFontName;
    QString excerptFontName;
    bool upperCaseTitles = true; // the setting noteString was made with
    // The note had no title, excerpt text or picture, comment items or child list: a node with
    // nothing to resize or comment on.
    bool noteEmpty = true;
};
