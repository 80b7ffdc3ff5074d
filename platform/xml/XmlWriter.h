#pragma once
// Streaming XML and HTML writer over libxml2's text writer, used by the note HTML rendering and by
// the exports. It writes no XML declaration and no indentation; starting the document writes one
// line break. Text and attribute values are escaped; element and attribute names must be valid XML
// names (a name that is not fails the writer instead of injecting markup). Characters XML does not
// allow (C0 controls other than tab, line feed and carriage return, U+FFFE, U+FFFF, unpaired
// surrogates, NUL) are dropped from text, attribute values and raw markup and the rest is kept, so
// the output is always well-formed as far as its characters go.
//
// Errors are sticky: after the first failure every call answers false and the text stays as it was
// up to the failure. Thread contract: one writer is used by one thread at a time.
#include <QByteArray>
#include <QString>
#include <memory>

namespace xml {

class XmlWriter
{
public:
    enum class Mode {
        Xml, // an element without content is written as an empty-element tag: <a/>
        Html, // only void elements (br, img, hr, ...) are written as <br/>; others as <div></div>
    };

    // A writer into memory; text() and bytes() answer what it wrote.
    explicit XmlWriter(Mode mode = Mode::Xml);
    // A writer into a file, created or truncated; ok() is false when the file cannot be opened.
    XmlWriter(const QString &path, Mode mode);
    ~XmlWriter();
    XmlWriter(const XmlWriter &) = delete;
    XmlWriter &operator=(const XmlWriter &) = delete;

    bool startDocument();
    bool startElement(const QString &name);
    bool writeAttribute(const QString &name, const QString &value);
    bool writeString(const QString &text);
    // Writes text unescaped: only for markup this system made itself.
    bool writeRaw(const QString &markup);
    bool writeElement(const QString &name, const QString &text);
    bool endElement();
    // Closes every open element and flushes. The writer takes no more calls afterwards.
    bool endDocument();

    bool ok() const { return m_ok; }
    QString errorString() const { return m_error; }
    // What has been written so far (memory writers; flushed first).
    QByteArray bytes();
    QString text() { return QString::fromUtf8(bytes()); }

    static bool isValidName(const QString &name);

private:
    bool fail(const QString &why);
    bool check(int rc, const char *what);

    struct Impl;
    std::unique_ptr<Impl> d;
    Mode m_mode;
    bool m_ok = true;
    QString m_error;
};

} // namespace xml
