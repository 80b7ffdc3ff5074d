#pragma once
// How a page of outside HTML (notes, EPUB chapters, covers, imports) is restricted when a web
// view shows it. Either the page runs no script at all, or only the scripts we bundle with it,
// each carrying a nonce made for this one load (`script-src 'nonce-…'`); a script the content
// brings, an event attribute or a `javascript:` URL runs in neither case. String evaluation
// (eval, string timers) only where our bundled scripts need it. With scripts off nothing runs in
// the page, our own calls included: they answer "" and the selection has no rectangles. The page reaches
// nothing but its own site (the corvane base folder and our assets): no network, no other scheme, no file
// URLs, no plug-ins; web-captured books may show http(s) pictures and nothing else from the network. The
// policy travels in the page itself (a meta element placed before any content), and the view's request guard
// (WebRequestGuard) refuses the same requests again at the engine. Thread contract: a value; any thread.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ui {

class WebRestriction
{
public:
    enum class Scripts { Off, Bundled };
    enum class Eval { Refused, Allowed };
    enum class RemotePictures { Refused, Allowed };
    // Whether scripts that our bundled scripts insert run too ('strict-dynamic'): libraries that
    // load their parts on demand (MathJax) need it. The page's own scripts, event attributes and
    // javascript: URLs still never run; the request guard still refuses the network.
    enum class ScriptLoads { Refused, Allowed };

    Scripts scripts = Scripts::Off;
    Eval eval = Eval::Refused;
    RemotePictures remotePictures = RemotePictures::Refused;
    ScriptLoads scriptLoads = ScriptLoads::Refused;
    // Our scripts for the page, as URLs relative to it (or under the assets segment), loaded in
    // this order before any of its content; used only with Scripts::Bundled.
    QStringList bundledScripts;

    // 128 random bits as hex: a nonce no content can guess.
    static QString newNonce();
    // The Content-Security-Policy of one load.
    QString policy(const QString &nonce) const;
    // The page with the policy and our script elements placed where the parser meets them before
    // any content: after a leading doctype in HTML; in XHTML (`xml`) first in the head.
    QByteArray preparedPage(const QByteArray &page, const QString &nonce, bool xml) const;
};

} // namespace ui
