#pragma once
// The `--probe FILE` answer of a harness run: what the screen shows, for an end-to-end test that
// drives the application with real input from outside the process and must read what a person
// reads. The test creates FILE.ask; within one poll interval the probe writes FILE and then removes
// FILE.ask (the answer is written to a temporary file and renamed, so a reader never sees half).
//
// Answer (JSON, every rectangle in global screen pixels, as an X input tool places the pointer):
//   {"serial": n,
//    "windows": [{"title", "kind": "window" | "menu" | "popup" | "dialog", "active", "x","y","w","h",
//                 "items": [{"text", "enabled", "x","y","w","h"}: the visible items of a menu,
//                           or of a main window's menu bar]}],
//    "host": {"x","y","w","h"}            the main window's host view
//    "labels": [{"text", "x","y","w","h"}] visible labels of every host view on screen,
//                                          topmost last, clipped to their host
//    "sliders": [{"value","minimum","maximum","x","y","w","h"}] visible sliders (a page slider's
//                                          thumb tells the page a person sees)
//    "webs": [{"x","y","w","h","text",     visible web views, the text their page shows and
//              "items": [{"text","x","y","w","h"}]}]}  its pictures, links and buttons (a
//                                          picture named by its alternative text or title)
// A label counts as visible when neither it nor any view above it is hidden or fully
// transparent and some part of it lies inside its host; one covered by another view still counts
// (a shot tells covered from shown).
//
// Failure modes: an answer that cannot be written is reported on stderr and the request stays,
// so the next poll tries again. Thread contract: main thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QJsonArray;

class ScreenProbe : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollMs = 50;
    // How long the probe waits for web pages to give their text before it answers without it.
    static constexpr int kWebTextPatienceMs = 3000;

    explicit ScreenProbe(const QString &answerFile, QObject *parent = nullptr);

private:
    void poll();
    void answer();
    void finish(const QJsonArray &webs);

    QString m_file;
    QTimer m_timer;
    int m_serial = 0;
    bool m_answering = false;
};
