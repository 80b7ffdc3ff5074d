#pragma once
// Writes a notebook as the topic tree of a MindManager map: the central topic (the notebook, its
// picture, title and link) holding one topic per root note and, below, one per note. A topic shows
// the note's question part as text or picture; when the note has more parts, the others become
// the topic's XHTML notes with their pictures. Link comments to notes of the same notebook are
// collected as relationships; with links on, every topic links back into the application.
//
// Pictures go to the "bin" folder once per name: note media by their key (only keys of 32
// lower-case hex digits; others, and media without data, are left out), the notebook picture by
// the hex MD5 of its bytes. Failures: a picture that cannot be written makes ok() false.
// Thread contract: the export's thread (reads its context).
#include "exchange/ExportNoteTable.h"

#include <QList>
#include <QSet>
#include <QString>

namespace xml {
class XmlWriter;
}
class CvBookNote;
class CvTopic;

class MindMapTopicWriter
{
public:
    struct Link
    {
        QString source, target;
    };
    struct Texts
    {
        QString openNotebook; // the link name of the central topic
        QString openNote; // the link name of a note's topic
    };
    MindMapTopicWriter(const ExportNoteTable &table, xml::XmlWriter &writer, const QString &binFolder,
        bool exportLinks, Texts texts);

    // Writes the central topic with every note below it; false on the first failure.
    bool writeCentral(const CvTopic &topic);
    // The 24-character OId of 16 bytes, unique in the map: bytes met before (a picture shown twice,
    // a second link between the same notes) give the digest of the bytes and a count instead.
    QString uniqueOId(const QByteArray &bytes);
    // The links between notes met while writing, in that order.
    const QList<Link> &links() const { return m_links; }
    const QString &failure() const { return m_failure; }

private:
    void writeTopic(int index);
    void writeNotes(const CvBookNote &note, int questionIndex);
    void writeImage(const QString &name, const QByteArray &data, double width, double height);
    void writeLayout(const QString &shape);
    void writeHyperlink(const QString &url, const QString &name);
    // Puts `data` in "bin" as `name`.png once; false on a failed write.
    bool store(const QString &name, const QByteArray &data);
    // The data of a media key that may name a file; empty otherwise.
    static QByteArray mediaData(const QString &md5);
    void fail(const QString &why);

    const ExportNoteTable &m_table;
    xml::XmlWriter &m_w;
    QString m_bin;
    bool m_exportLinks;
    Texts m_texts;
    QSet<QString> m_stored;
    QSet<QString> m_oids;
    QList<Link> m_links;
    QString m_failure;
};
