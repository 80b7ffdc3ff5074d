#pragma once
// Brings a MindManager map (".mmap", a zip package whose "Document.xml" holds the map) into an
// existing notebook: one note per topic with its title, picture and topic notes as comments, the
// topic tree as the notes' child order, relationship lines as link comments, the central topic's
// note appended to the notebook's roots (or to the focus note's children). One undo step
// "importMindmap", stored when the call returns (or the user is told).
//
// The package is hostile input. Only "Document.xml" and the pictures it names are read, each by
// its archive name straight into memory: nothing of the package is written to disk, and a name
// that is absolute, has a ".." component or is not an entry of the package adds nothing. The XML
// is read without DTDs, entities or network, within depth and size limits; pictures are decoded
// under an allocation cap, so one that claims huge dimensions is refused, not allocated.
//
// Cases the map format leaves open: a package without a readable "Document.xml" or without a
// central topic creates nothing and leaves no undo step; a topic without an OId is imported but
// can end no relationship; a relationship naming no imported topic is skipped, as is a picture
// URI with nothing after "mmarch://".
//
// Thread contract: main thread (the main store context and its undo groups).
#include <QHash>
#include <QSizeF>
#include <QString>

#include <memory>

class CvBookNote;
namespace xml {
class XmlElement;
}

class MindMapImportTool
{
public:
    // Imports the map at `path` into the notebook; answers the new root note's id, or an empty
    // string when nothing was imported (the package or its map could not be read, no notebook).
    QString importFromFile(const QString &path, const QString &topicId);

    // The topic's note and, recursively, its sub-topics' notes, read from the package at `path`;
    // `idMap` collects topic OId -> note id.
    std::shared_ptr<CvBookNote> importNode(const xml::XmlElement &topic, const QString &topicId,
        const QString &bookmd5, const QString &path, QHash<QString, QString> &idMap);

    // Plain text of a topic's notes (XHTML): paragraphs, line breaks and list items on lines of
    // their own, inline markup dropped, white space collapsed.
    static QString processPlainText(const QString &xhtml);

private:
    struct Picture
    {
        QString md5; // empty when the entry is no picture
        QSizeF size;
    };
    Picture picture(const QString &path, const QString &entryName);

    QHash<QString, Picture> m_pictures; // by entry name, for one import
};
