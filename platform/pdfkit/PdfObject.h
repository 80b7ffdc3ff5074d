#pragma once
// A read-only view of one object of an open PDF document: a dictionary, array, name, string,
// number or boolean, followed through indirect references on every access. Callers walk
// annotation arrays, name trees and the info dictionary with it.
// Thread contract: any thread; calls serialise on the owning document's lock. A PdfObject keeps its
// document alive.

#include "platform/pdfkit/PdfDocumentData.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

struct pdf_obj;

namespace pdfkit {

class PdfObject
{
public:
    PdfObject() = default;
    PdfObject(PdfDocumentDataPtr document, pdf_obj *object); // keeps the object
    PdfObject(const PdfObject &other);
    PdfObject &operator=(const PdfObject &other);
    ~PdfObject();

    bool isNull() const;
    bool isBool() const;
    bool isNumber() const;
    bool isName() const;
    bool isString() const;
    bool isArray() const;
    bool isDictionary() const;

    bool toBool() const;
    double toNumber() const;
    // Name without the slash, e.g. "Link".
    QByteArray name() const;
    // The raw bytes of a string object (no decoding): used where callers need exact bytes.
    QByteArray bytes() const;
    // A PDF text string (PDFDocEncoding or UTF-16 with BOM) decoded; also accepts a name.
    QString text() const;
    // A four-number array as a normalised rectangle in page coordinates (x, y, width, height);
    // a null rectangle when the object is not such an array.
    QRectF toRect() const;

    // Elements of an array, or entries of a dictionary.
    int count() const;
    PdfObject at(int index) const;
    PdfObject value(const char *key) const;
    QByteArray keyAt(int index) const;
    PdfObject valueAt(int index) const;

    // The same PDF object: the same indirect object (number and generation) of the same document,
    // or the very same direct object.
    bool isSameObject(const PdfObject &other) const;
    // Object number of an indirect object, 0 for a direct one.
    int objectNumber() const;

    const PdfDocumentDataPtr &document() const { return m_document; }
    pdf_obj *raw() const { return m_object; }

private:
    PdfDocumentDataPtr m_document;
    pdf_obj *m_object = nullptr;
};

} // namespace pdfkit
