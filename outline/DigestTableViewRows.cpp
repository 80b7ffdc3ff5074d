// The outline's row build: one fetch through the note listing (filter, focus, visibility, review
// words, tree links and repair, levels, first excerpts, outline order), then the sections, the
// heights from the height cache, the collapse filter, the reload and the selection.
//
// The build writes to the store in three cases only, each saved through the commit path before it
// returns: a child list that names a note twice or loops is rewritten (only without filter text),
// the notes above a filter match are expanded (only with filter text), and duplicate records of
// one note id are removed (the newest stays).
#include "outline/DigestTableView.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/NoteListing.h"
#include "model/StoreQuery.h"
#include "outline/DigestTableViewCell.h"
#include "outline/OutlineHost.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/UserDefaults.h"

#include <QTimeZone>

namespace {

const QString kFoldScaleMap = QStringLiteral("FoldScaleMap");
const QString kHomeFoldScale = QStringLiteral("HomeFoldScale2");

// The fold scale a stored value gives: folded below 1, full otherwise (0, never stored, is full).
qreal foldScaleOf(const QVariant &stored)
{
    const double v = stored.toDouble();
    return v != 0 && v < 1 ? 0.5 : 1.5;
}

QString dayText(const QDateTime &date)
{
    return date.isValid() ? QLocale::c().toString(date.toLocalTime().date(), QStringLiteral("yyyy MMM d"))
                          : QString();
}

// The notebooks the list over all notebooks covers: those with a main book, not history.
QStringList listedTopicIds()
{
    QStringList ids;
    const QList<QVariantMap> rows = StoreQuery(CvModelTool::sharedInstance()->managedObjectContext(),
        entity::kTopic, QStringLiteral("localbookmd5 != nil and historydate = nil"), {})
                                        .properties({ attr::kTopicid })
                                        .dictionaries();
    for (const QVariantMap &row : rows)
        ids.append(row.value(attr::kTopicid).toString());
    return ids;
}

std::optional<QHash<QString, int>> rootOrderOf(const QString &links)
{
    QHash<QString, int> order;
    int place = 0;
    for (const QString &id : links.split(QLatin1Char('|'))) {
        if (!id.isEmpty() && !order.contains(id))
            order.insert(id, place++);
    }
    return order;
}

} // namespace

void DigestTableView::loadBookNotes(const std::shared_ptr<CvBookNote> &note, bool clear)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // 1. The multi-selection survives the rebuild by note id.
    m_selNotes.clear();
    updateMultiSelSet();

    // 2. Every height below is measured at this width.
    const qreal width = bounds().width();
    m_lastWidthOnLoadBookNotes = width;
    m_rowsMeasuredUnseen = !window() || width <= 0;
    if (m_tempCell) {
        m_tempCell->refreshFonts();
        QRectF f = m_tempCell->frame();
        f.setWidth(width);
        m_tempCell->setFrame(f);
        QRectF c = m_tempCell->contentView()->frame();
        c.setWidth(width);
        m_tempCell->contentView()->setFrame(c);
    }

    // 3. The old rows let go of each other.
    unlinkRows();

    const bool tree = m_sortType == 0;
    NoteListing::Request request;
    std::shared_ptr<CvTopic> topic;
    std::shared_ptr<CvBookNote> focus;
    NoteListing::Result listed;
    if (!clear) {
        // 4. The notebooks of the list over all of them.
        if (m_currTopic.isEmpty())
            request.topicIds = listedTopicIds();
        else
            request.topicIds = { m_currTopic };
        // 5. A focus note restricts the rows to its descendants, its children becoming roots.
        topic = m_currTopic.isEmpty() ? nullptr : tool->getTopicFromId(m_currTopic);
        if (topic && !m_showHidden) {
            focus = topic->focusNote();
            if (focus) {
                QStringList ids = tool->getAllChildnotesOfNote(focus);
                ids.removeAll(focus->noteid());
                request.onlyIds = ids;
            }
        }
        // 16. Notes of the notebooks the pane shows together keep those notebooks' order.
        if (const OutlineHost *host = m_host)
            request.topicOrder = host->topicList();
        request.filterTopic = topic;
        request.reviewTopic = m_currTopic;
        request.filter = m_searchText;
        request.hidden = m_showHidden;
        request.limit = m_currTopic.isEmpty() ? kAllNotebooksLimit : 0;
        request.repairWithFilter = false;
        request.reviewTimeOrder = true;
        request.treeOrder = tree;
        const qint64 noteSort = fnd::UserDefaults::standardUserDefaults().integerForKey(kCurrentNoteSortKey);
        using Order = NoteListing::Request::Order;
        request.order = m_sortType == 1 && noteSort == 1
            ? Order::TitleAscending
            : (m_sortType == 1 && noteSort == 2 ? Order::HighlightDateNewest : Order::NoteDateNewest);
        if (tree && topic)
            request.rootOrder = rootOrderOf(focus ? focus->mindlinks() : topic->mindlinks());
        listed = NoteListing::list(request);
    }

    // 13. The fold scale remembered for the notebook (or the list over all notebooks).
    if (m_flashCardsOutline || m_showHidden) {
        m_foldScale = 0.5;
    } else if (const std::optional<QVariantMap> status = tool->getUiStatus()) {
        if (m_currTopic.isEmpty()) {
            m_foldScale = foldScaleOf(status->value(kHomeFoldScale));
        } else {
            const QVariantMap scales = status->value(kFoldScaleMap).toMap();
            if (scales.contains(m_currTopic))
                m_foldScale = foldScaleOf(scales.value(m_currTopic));
        }
    } else if (m_currTopic.isEmpty()) {
        m_foldScale = 1.5;
    }

    // 14. Heights stay valid for the same notebook at the same width.
    if (m_currTopic.isEmpty() || m_heightCache.topicid != m_currTopic || m_heightCache.width != width)
        m_heightCache = HeightCache { m_currTopic, width, {} };

    // 15. Rows in fetch order, sections cut along the way.
    m_infoLst = listed.fetched;
    m_noteMap = listed.byId;
    const qint64 noteSort = fnd::UserDefaults::standardUserDefaults().integerForKey(kCurrentNoteSortKey);
    if (tree) {
        const QString first = m_infoLst.isEmpty() ? m_currTopic : m_infoLst.first()->note->topicid();
        m_sectionLst = { Section { 0, 0, first, {}, {} } };
    } else {
        const bool byTitle = m_sortType == 1 && noteSort == 1;
        const bool byCreation = m_sortType == 1 && noteSort == 2;
        auto keyOf = [&](const CvBookNote &n) {
            if (byTitle)
                return n.topicid();
            if (byCreation)
                return dayText(n.highlight_date());
            return dayText(m_sortType == 1 ? n.note_date() : n.dueDate());
        };
        auto sectionOf = [&](const QString &key, int offset, int count) {
            Section s { offset, count, {}, {}, {} };
            if (byTitle)
                s.topicid = m_currTopic.isEmpty() ? key : m_currTopic;
            else if (byCreation)
                s.createDate = key;
            else
                s.modifiedDate = key;
            return s;
        };
        int start = 0;
        QString open = m_infoLst.isEmpty() ? QString() : keyOf(*m_infoLst.first()->note);
        for (int i = 0; i < m_infoLst.size(); ++i) {
            const QString key = keyOf(*m_infoLst[i]->note);
            // With a current notebook the sort by title keeps one section.
            const bool split = byTitle ? m_currTopic.isEmpty() && key != open : key != open;
            if (split) {
                m_sectionLst.append(sectionOf(open, start, i - start));
                start = i;
                open = key;
            }
        }
        if (m_infoLst.size() > start || m_sectionLst.isEmpty())
            m_sectionLst.append(sectionOf(open, start, int(m_infoLst.size()) - start));
    }

    // 18. Levels: the depth in tree mode, 0 in the sorted modes.
    for (const auto &row : std::as_const(m_infoLst))
        row->level = tree ? row->level : 0;

    // 19. Heights, measured once per note, width and level.
    for (const auto &row : std::as_const(m_infoLst)) {
        const CvBookNote &n = *row->note;
        const QString id = n.noteid();
        if (id.isEmpty()) {
            row->maxHeight = row->minHeight = row->currHeight = 0;
            continue;
        }
        const auto cached = m_heightCache.cache.constFind(id);
        if (cached != m_heightCache.cache.cend() && cached->contentDate == n.note_date()
            && cached->level == row->level) {
            row->maxHeight = cached->maxHeight;
            row->minHeight = cached->minHeight;
        } else if (m_tempCell) {
            ++m_rowsMeasured;
            row->maxHeight = DigestTableViewCell::getHeight(n, *m_tempCell, 0);
            row->minHeight = DigestTableViewCell::getHeight(n, *m_tempCell, 1);
            m_heightCache.cache.insert(
                id, HeightEntry { n.note_date(), row->level, row->maxHeight, row->minHeight });
        }
        const qreal span = row->maxHeight - row->minHeight;
        row->currHeight = row->minHeight + span * m_foldScale - span * 0.5;
    }

    // 20, 21. Tree order and the collapse filter (or, with filter text, every match shown).
    bool expanded = false;
    if (tree) {
        m_infoLstBack = listed.ordered;
        m_infoLst = m_infoLstBack;
        for (qsizetype i = m_infoLst.size() - 1; i >= 0; --i) {
            const auto &row = m_infoLst[i];
            if (!m_searchText.isEmpty()) {
                for (auto parent = row->parentNote.lock(); parent; parent = parent->parentNote.lock()) {
                    if (parent->note->mindclose()) {
                        parent->note->setMindclose(false);
                        expanded = true;
                    }
                }
            } else if (!shownUnderFolds(*row, m_infoLst.size())) {
                m_infoLst.removeAt(i);
            }
        }
        m_sectionLst.first().count = int(m_infoLst.size());
    } else {
        m_infoLstBack = m_infoLst;
    }
    if (listed.repaired || expanded) {
        EditCommit edit;
        for (const QString &id : std::as_const(request.topicIds))
            edit.markTopicDirty(id);
        edit.commit();
    }

    // 22, 23. Reload and selection.
    reloadData();
    if (isEditing()) {
        for (int s = 0; s < m_sectionLst.size(); ++s) {
            for (int r = 0; r < m_sectionLst[s].count; ++r) {
                const auto row = rowAt({ s, r });
                if (row && row->note && m_selNotes.contains(row->note->noteid()))
                    selectRowAtIndexPath(ui::IndexPath { s, r }, false, ScrollPosition::None);
            }
        }
    } else if (note) {
        for (int s = 0; s < m_sectionLst.size(); ++s) {
            for (int r = 0; r < m_sectionLst[s].count; ++r) {
                const auto row = rowAt({ s, r });
                if (row && row->note == note) {
                    m_selIndexPath = ui::IndexPath { s, r };
                    m_selectType = 1;
                    selectRowAtIndexPath(*m_selIndexPath, true, ScrollPosition::Middle);
                    s = int(m_sectionLst.size());
                    break;
                }
            }
        }
    }

    // 24. The mind map takes the outline's selection only when a note was given and it shows
    // beside the outline; otherwise it keeps its own.
    if (!m_showHidden && m_host)
        tellSelectionChanged(note && m_host->isMixMode());

    // 25. The root list follows the root rows when they no longer match in number.
    if (!clear)
        checkTopicDirty();

    // 26. Two records of one note: the newest stays, and every view reloads a moment later.
    if (m_infoLstBack.size() > m_noteMap.size()) {
        tool->checkDuplicateOfEntity(
            QStringLiteral("BookNote"), QStringLiteral("noteid"), QStringLiteral("note_date"));
        EditCommit::save();
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), QByteArrayLiteral("delayRefreshAll"), {});
        fnd::DelayedCalls::perform(static_cast<const void *>(this), QByteArrayLiteral("delayRefreshAll"), {},
            kDuplicateRefreshDelayMs, [this] { delayRefreshAll(); });
    }
}

bool DigestTableView::shownUnderFolds(const NoteInfo &row, qsizetype bound)
{
    const NoteInfo *r = &row;
    for (qsizetype steps = 0; steps <= bound; ++steps) {
        const auto parent = r->parentNote.lock();
        if (!parent)
            return true;
        if (parent->note->mindclose())
            return false;
        r = parent.get();
    }
    return true;
}
