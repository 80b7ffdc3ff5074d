#pragma once
// The book one reader has open, as the store and the notes name it: the md5 the pane asked for,
// the notebook it is read in, the Book and BookConfig records the open found, what the opening
// learnt of the notebook (a discussion notebook) and of the book (an EPUB), and the once per
// opened book check that uploads its file.
//
// States: closed (nothing named), named (the pane set the md5 before opening), open (from open()
// with a notebook; the records come once the file is found), closing (from beginClose(): the name,
// the discussion flag and the upload check are gone, the records and notebook stay for the tools
// that store what they hold on the way out) and closed again after close().
// The EPUB flag belongs to the EPUB document, which is not built yet: opening and closing leave it.
// Thread contract: main thread only.
#include <QString>

#include <memory>

class CvBook;
class CvBookConfig;
struct ReaderHosts;

class OpenBook
{
public:
    // `hosts` are the reader's (the cloud uploads the file); `owner` names the delayed upload check
    // for cancelling with the rest of the reader's delayed calls. Both outlive this part.
    OpenBook(const ReaderHosts &hosts, const void *owner);
    OpenBook(const OpenBook &) = delete;
    OpenBook &operator=(const OpenBook &) = delete;

    // ---- The name and the notebook ----------------------------------------------------------
    // The md5 the pane asked for (null when none).
    const QString &md5() const { return m_md5; }
    // The notebook the book is read in (null when none).
    const QString &topicId() const { return m_topicId; }
    // Names the book and the notebook without opening anything (the pane and tests).
    void setName(const QString &md5, const QString &topicId);
    // An open in the notebook `topicId` begins: the md5 named before stays, the upload check is
    // due again, the discussion flag is read from the notebook's record (a forumid) and the
    // note line's discussion mode is off.
    void open(const QString &topicId);
    // See the states above.
    void beginClose();
    void close();

    // ---- The records -------------------------------------------------------------------------
    const std::shared_ptr<CvBook> &book() const { return m_book; }
    const std::shared_ptr<CvBookConfig> &config() const { return m_config; }
    void setBook(std::shared_ptr<CvBook> book) { m_book = std::move(book); }
    void setRecords(std::shared_ptr<CvBook> book, std::shared_ptr<CvBookConfig> config);
    // The identity the store files the book's content under (its md5real); null without a record.
    QString md5real() const;
    // The identity the open book's notes carry: md5real, or the md5 asked for while no record is
    // found.
    QString notesMd5() const;

    // ---- What the opening learnt -------------------------------------------------------------
    // The notebook is a discussion notebook (its record has a forumid).
    bool topicIsForum() const { return m_topicIsForum; }
    void setTopicIsForum(bool forum) { m_topicIsForum = forum; }
    // The note line shows every note's card of a discussion.
    bool forumMode() const { return m_forumMode; }
    // The open book is an EPUB.
    bool isEpub() const { return m_epub; }
    void setEpub(bool epub) { m_epub = epub; }

    // ---- Uploading the book's file -----------------------------------------------------------
    // Whether the check ran for this opening.
    bool uploadChecked() const { return m_uploadChecked; }
    // Runs the check 0.5 s from now, unless it ran already.
    void checkUploadLater();
    // Runs the check once per opening: with cloud sync on ("corvane_useicloudsync"), automatic
    // book upload not turned off ("corvane_disableautobooksync"), a notebook that is not kept out
    // of the upload (syncmode 1) and a signed-in user, the cloud uploads the book's file.
    void checkUpload();
    static constexpr int kUploadCheckMs = 500;

private:
    const ReaderHosts &m_hosts;
    const void *m_owner;
    QString m_md5;
    QString m_topicId;
    std::shared_ptr<CvBook> m_book;
    std::shared_ptr<CvBookConfig> m_config;
    bool m_topicIsForum = false;
    bool m_forumMode = false;
    bool m_epub = false;
    bool m_uploadChecked = false;
};
