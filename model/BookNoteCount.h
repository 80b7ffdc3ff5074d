#pragma once
// The number of notes the library shows on a book.
// Thread contract: the calling thread's store context (CvModelTool's rule).
#include <QString>

class CvModelTool;

// The notes on the book (identity compared exactly) in every notebook but the bookmark one, notes
// inside a group left out.
int getNoteCountOfBook(CvModelTool &tool, const QString &bookmd5);
