#pragma once
// Decides whether a link word tapped in a note's text opens, and where. Note texts arrive from
// other devices and shared notebooks, so a tapped word is outside input: only web addresses leave
// the app. "http://" and "https://" addresses with a host open as written; a word starting with
// "www." is an http address without its scheme. "javascript:", "file:" and every other scheme, and
// anything without a host, open nothing.
// Thread contract: plain function, any thread.
#include <QString>
#include <QUrl>

class HotLinkAddress
{
public:
    // The address to open for the word, or an empty (invalid) address when the word opens nothing.
    static QUrl addressToOpen(const QString &word);
};
