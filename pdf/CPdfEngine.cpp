// CPdfEngine: loading (passwords, embedded documents), cloning and the document-level questions.
// Pages, geometry, rendering and text live in CPdfEnginePages.cpp; links, comments and the
// outline in CPdfEngineLinks.cpp (all one class: the split follows responsibility).
#include "pdf/CPdfEngine.h"

#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"
#include "pdf/PasswordCloner.h"
#include "pdf/PasswordUI.h"
#include "pdf/PdfLinkRecord.h"
#include "pdf/PdfOutline.h"
#include "pdf/PdfPageTree.h"
#include "pdf/PdfRunCache.h"
#include "pdf/WideText.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Load calls this only when no stream can be opened on the file; a malformed suffix, a refused
// password or a damaged document makes it return false without this call.
void PdfEngineReportLoadError(const char16_t *fileName);

namespace {

// Files up to this size are read into memory; larger ones are read through a file stream.
constexpr long kMaxMemoryFile = 0x9FFFFF;

// Splits "file.pdf:12:0:7:0" into the file path and the suffix of (object, generation) pairs.
// Scans backwards over digits and colons; every second colon from the end marks a split point
// and the leftmost marked one wins. A single ":n" is no suffix.
size_t embeddedSuffixStart(const std::u16string &path)
{
    // Without a marked colon the split stays at the end, so the whole string is the path. An
    // unpaired number stays in the path: "a.pdf:5:12:0" splits before ":12:0" and leaves
    // "a.pdf:5".
    size_t split = path.size();
    int colons = 0;
    for (size_t i = path.size(); i-- > 0;) {
        const char16_t c = path[i];
        if (c >= '0' && c <= '9')
            continue;
        if (c != ':')
            break;
        // A colon must have a digit right after it, so an empty number ends the scan and the text
        // before it counts as path.
        if (i + 1 >= path.size() || path[i + 1] < '0' || path[i + 1] > '9')
            break;
        if (++colons % 2 == 0)
            split = i;
    }
    return split;
}

// Parses ":n:g" pairs; false on any malformed or out-of-range number.
bool parseSuffix(const std::u16string &suffix, std::vector<std::pair<int, int>> *pairs)
{
    size_t i = 0;
    auto number = [&](long *out) {
        if (i >= suffix.size() || suffix[i] != ':')
            return false;
        ++i;
        long v = 0;
        size_t digits = 0;
        while (i < suffix.size() && suffix[i] >= '0' && suffix[i] <= '9') {
            v = v * 10 + (suffix[i] - '0');
            if (v > 0x7FFFFFFF)
                return false;
            ++i;
            ++digits;
        }
        *out = v;
        return digits > 0;
    };
    // An empty suffix skips the loop and succeeds with no pairs, which is the case of a plain
    // file.
    while (i < suffix.size()) {
        long n = 0, g = 0;
        if (!number(&n) || !number(&g))
            return false;
        pairs->emplace_back(int(n), int(g));
    }
    return true;
}

// Reads a small file whole straight into a MuPDF buffer (one copy of its bytes); null when it is
// too large or cannot be read completely.
fz_buffer *readSmallFile(fz_context *ctx, std::FILE *f, long size)
{
    // The caller has just measured the size by seeking to the end, so the position must go back to
    // the start before reading. A negative size means that measuring failed.
    if (size < 0 || size > kMaxMemoryFile || std::fseek(f, 0, SEEK_SET) != 0)
        return nullptr;
    fz_buffer *buffer = mu::newBuffer(ctx, size_t(size));
    if (!buffer)
        return nullptr;
    if (size > 0 && std::fread(buffer->data, 1, size_t(size), f) != size_t(size)) {
        fz_drop_buffer(ctx, buffer);
        return nullptr;
    }
    // The bytes were written straight into the buffer's storage, so its length has to be set by
    // hand before streams and fz_buffer_storage can see them.
    buffer->len = size_t(size);
    return buffer;
}

// Two lowercase digits per byte, high half first: 0x3F becomes "3f".
std::string hexEncode(const unsigned char *bytes, size_t n)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

// PDFDocEncoding of a password; false when a character has no code.
bool toPdfDocEncoding(const char16_t *s, size_t n, std::string *out)
{
    out->clear();
    for (size_t i = 0; i < n; ++i) {
        int code = -1;
        // The search starts at 1 so that no character becomes a zero byte, which would cut short
        // the C string given to authentication. The lowest matching code wins.
        for (int b = 1; b < 256 && code < 0; ++b)
            if (fz_unicode_from_pdf_doc_encoding[b] == s[i])
                code = b;
        if (code < 0)
            return false;
        *out += char(code);
    }
    return true;
}

// Copies with malloc, because these strings are released with std::free, by the engine or by the
// caller of GetDecryptionKey. Null when memory runs out.
char *dupString(const std::string &s)
{
    char *copy = static_cast<char *>(std::malloc(s.size() + 1));
    if (copy)
        std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

// Gives each engine its own annotation numbers (see m_annotSerial).
std::atomic<quint64> g_engineSerial { 0 };

} // namespace

// The serial is cut to 32 bits because it fills the upper half of an annotation number. Counting
// up before use makes the first serial 1, so its numbers start at (1 << 32) + 1.
CPdfEngine::CPdfEngine()
    : m_runCache(std::make_unique<PdfRunCache>(this))
    , m_annotSerial(++g_engineSerial & 0xFFFFFFFFu)
{
}

// Takes the page lock before the document lock, as everywhere, and lets go of what was made from
// the document (display lists, pages, outline, Info) before the document itself and the bytes
// under it.
CPdfEngine::~CPdfEngine()
{
    fz_context *ctx = MuContext::Get();
    ScopedRecursiveLock pageGuard(m_pageLock);
    ScopedRecursiveLock docGuard(m_docLock);
    m_runCache->Clear();
    resetPageTable(0);
    for (fz_page *page : m_pinned) {
        if (ctx)
            fz_drop_page(ctx, page);
    }
    m_pinned.clear();
    m_outline.reset();
    if (ctx) {
        pdf_drop_obj(ctx, m_info);
        pdf_drop_document(ctx, m_doc);
        fz_drop_buffer(ctx, m_fileBuffer);
    }
    std::free(m_decryptionKey);
}

// A new stream over the same bytes the document was opened from. The memory buffer comes first,
// since m_streamPath stays set beside it for a small plain file. Null when there is neither;
// openFromStream then answers false.
fz_stream *CPdfEngine::openOwnStream()
{
    fz_context *ctx = MuContext::Get();
    if (m_fileBuffer)
        return mu::openBuffer(ctx, m_fileBuffer);
    if (!m_streamPath.empty())
        return mu::openFile(ctx, m_streamPath.c_str());
    return nullptr;
}

// MD5 of the bytes the current document is read from: for an embedded document those of the
// embedded file, not of the file around it. Large files are hashed in chunks of 65536 bytes, so
// they never have to fit in memory.
bool CPdfEngine::fileDigest(unsigned char digest[16])
{
    fz_md5 md5;
    fz_md5_init(&md5);
    if (m_fileBuffer) {
        unsigned char *data = nullptr;
        const size_t len = fz_buffer_storage(MuContext::Get(), m_fileBuffer, &data);
        fz_md5_update(&md5, data, len);
    } else {
        std::FILE *f = std::fopen(m_streamPath.c_str(), "rb");
        if (!f)
            return false;
        unsigned char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            fz_md5_update(&md5, chunk, n);
        std::fclose(f);
    }
    fz_md5_final(&md5, digest);
    return true;
}

// Replaces m_doc by the document in the stream and unlocks it if needed. True means its contents
// can be read. After a failed password m_doc stays set, and since Load refuses an engine that has
// a document, another attempt needs a new engine.
bool CPdfEngine::openFromStream(fz_stream *stream, PasswordUI *passwordUI)
{
    fz_context *ctx = MuContext::Get();
    if (!stream || !ctx)
        return false;
    ScopedRecursiveLock docGuard(m_docLock);
    // Null on the first call, which MuPDF's drop functions accept; when an embedded document is
    // opened, this releases the one that contained it.
    pdf_drop_document(ctx, m_doc);
    m_doc = mu::openDocument(ctx, stream);
    if (!m_doc)
        return false;
    if (!mu::needsPassword(ctx, m_doc))
        return true;
    if (!passwordUI)
        return false;

    unsigned char digest[16] = {};
    if (!fileDigest(digest))
        return false;
    // This points at the crypt's own key bytes, not at a copy, so GetPassword can work with the
    // key directly. If it answers no password but sets saveKey, the document counts as unlocked
    // without any authentication.
    unsigned char *key = pdf_crypt_key(ctx, m_doc->crypt);
    bool saveKey = false;
    char16_t *password = passwordUI->GetPassword(m_fileName.c_str(), digest, key, &saveKey);
    bool authenticated = false;
    if (password) {
        const size_t n = WideText::Len(password);
        std::string encoded;
        // The same password is tried in up to three encodings, since the file does not tell which
        // one its maker used: PDFDocEncoding, then UTF-8, then GBK. A character without a
        // PDFDocEncoding code skips the first try.
        if (toPdfDocEncoding(password, n, &encoded))
            authenticated = mu::authenticate(ctx, m_doc, encoded.c_str());
        if (!authenticated)
            authenticated = mu::authenticate(ctx, m_doc, WideText::ToUtf8(password, n).c_str());
        if (!authenticated && WideText::ToGbk(password, n, &encoded))
            authenticated = mu::authenticate(ctx, m_doc, encoded.c_str());
        std::free(password);
    } else {
        authenticated = saveKey;
    }
    if (!authenticated)
        return false;
    if (saveKey) {
        unsigned char both[48];
        std::memcpy(both, digest, 16);
        // The key is fetched again here because it is only settled after authentication. 16 digest
        // bytes and 32 key bytes make 48, so the saved text has 96 hex digits.
        std::memcpy(both + 16, pdf_crypt_key(ctx, m_doc->crypt), 32);
        std::free(m_decryptionKey);
        m_decryptionKey = dupString(hexEncode(both, sizeof both));
    }
    return true;
}

// Last step of Load and Clone, run once the innermost document is unlocked: until it sizes the
// page table, PageCount() is 0.
bool CPdfEngine::finishLoad()
{
    fz_context *ctx = MuContext::Get();
    ScopedRecursiveLock pageGuard(m_pageLock);
    ScopedRecursiveLock docGuard(m_docLock);
    if (!m_doc)
        return false;
    const int count = mu::countPages(ctx, m_doc);
    // A page needs at least one object: a larger count comes from a damaged page tree.
    if (count <= 0 || count >= pdf_xref_len(ctx, m_doc))
        return false;
    pdf_obj *info = pdf_dict_get(ctx, pdf_trailer(ctx, m_doc), PDF_NAME(Info));
    // pdf_dict_get lends its result, so the engine takes its own reference, which the destructor
    // drops. An Info entry that is no dictionary is treated as missing.
    m_info = pdf_is_dict(ctx, info) ? pdf_keep_obj(ctx, info) : nullptr;
    resetPageTable(count);
    // If the repair already happened while opening, the count above comes from the repaired file
    // and the page table need not start over for it.
    m_repairFollowed = pdf_was_repaired(ctx, m_doc) != 0;
    return true;
}

// Opens the outer file, then goes one document deeper for each pair of the suffix, and builds the
// page table only for the last one. The suffix is parsed before any file is touched, so a
// malformed one fails early.
bool CPdfEngine::Load(const char16_t *path, PasswordUI *passwordUI)
{
    fz_context *ctx = MuContext::Get();
    if (!path || !*path || !ctx || m_doc)
        return false;
    m_fileName = path;

    const size_t split = embeddedSuffixStart(m_fileName);
    const std::u16string filePath = m_fileName.substr(0, split);
    std::vector<std::pair<int, int>> pairs;
    if (!parseSuffix(m_fileName.substr(split), &pairs))
        return false;

    m_streamPath = WideText::ToUtf8(filePath);
    fz_stream *stream = nullptr;
    if (std::FILE *f = std::fopen(m_streamPath.c_str(), "rb")) {
        long size = -1;
        if (std::fseek(f, 0, SEEK_END) == 0)
            size = std::ftell(f);
        // Null for a file over the size limit or one that could not be read whole; the document
        // then reads through a file stream on m_streamPath instead.
        m_fileBuffer = readSmallFile(ctx, f, size);
        std::fclose(f);
        stream = m_fileBuffer ? mu::openBuffer(ctx, m_fileBuffer) : mu::openFile(ctx, m_streamPath.c_str());
    }
    if (!stream) {
        PdfEngineReportLoadError(filePath.c_str());
        return false;
    }
    if (!openFromStream(stream, passwordUI))
        return false;

    // Each pair names a stream object in the document opened just before. With ":12:0:7:0", object
    // 12 of the file is opened as a document, then object 7 inside that one.
    for (const auto &[num, gen] : pairs) {
        fz_buffer *content = nullptr;
        {
            ScopedRecursiveLock docGuard(m_docLock);
            // Object 0 is never a usable object and 65535 is the highest generation number in PDF,
            // so both ends are checked before a reference is made.
            if (num <= 0 || num >= pdf_xref_len(ctx, m_doc) || gen < 0 || gen > 65535)
                return false;
            pdf_obj *ref = mu::newIndirect(ctx, m_doc, num, gen);
            content = ref ? mu::loadStreamObject(ctx, m_doc, ref) : nullptr;
            pdf_drop_obj(ctx, ref);
        }
        if (!content)
            return false;
        fz_drop_buffer(ctx, m_fileBuffer);
        m_fileBuffer = content;
        // From here on the embedded bytes stand for the file: the digest, GetFileData and Clone
        // use m_fileBuffer, and the outer path must not be read in their place.
        m_streamPath.clear();
        if (!openFromStream(mu::openBuffer(ctx, m_fileBuffer), passwordUI))
            return false;
    }
    return finishLoad();
}

// Opens a second document over the same bytes. A memory buffer is shared by reference and not
// copied; a large file is opened again by its path. Pages, caches and locks are the clone's own.
CPdfEngine *CPdfEngine::Clone()
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx)
        return nullptr;
    auto *clone = new CPdfEngine();
    clone->m_fileName = m_fileName;
    clone->m_streamPath = m_streamPath;
    clone->m_fileBuffer = fz_keep_buffer(ctx, m_fileBuffer);
    bool encrypted = false;
    unsigned char key[32] = {};
    {
        ScopedRecursiveLock docGuard(m_docLock);
        encrypted = m_doc->crypt != nullptr;
        // The key is copied out under this engine's lock, so the lock need not be held while the
        // clone opens and asks PasswordCloner for it.
        if (encrypted)
            std::memcpy(key, pdf_crypt_key(ctx, m_doc->crypt), 32);
    }
    PasswordCloner cloner(key);
    if (!clone->openFromStream(clone->openOwnStream(), encrypted ? &cloner : nullptr)
        || !clone->finishLoad()) {
        delete clone;
        return nullptr;
    }
    // Opening through the cloner can save a key in the clone. When this engine has none, it is
    // removed again, so that GetDecryptionKey answers null on both.
    if (!m_decryptionKey && encrypted) {
        std::free(clone->m_decryptionKey);
        clone->m_decryptionKey = nullptr;
    }
    return clone;
}

unsigned char *CPdfEngine::GetFileData(size_t *length)
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx)
        return nullptr;
    if (m_fileBuffer) {
        unsigned char *data = nullptr;
        const size_t len = fz_buffer_storage(ctx, m_fileBuffer, &data);
        // Asks for at least one byte, because malloc(0) may answer null and an empty file would
        // then look like a failure. The file branch below adds 1 for the same reason.
        auto *copy = static_cast<unsigned char *>(std::malloc(len ? len : 1));
        if (!copy)
            return nullptr;
        std::memcpy(copy, data, len);
        if (length)
            *length = len;
        return copy;
    }
    std::FILE *f = std::fopen(m_streamPath.c_str(), "rb");
    if (!f)
        return nullptr;
    unsigned char *copy = nullptr;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
        copy = static_cast<unsigned char *>(std::malloc(size_t(size) + 1));
        // A short read gives up the whole copy, so the caller gets either every byte or null with
        // *length untouched.
        if (copy && std::fread(copy, 1, size_t(size), f) != size_t(size)) {
            std::free(copy);
            copy = nullptr;
        }
        if (copy && length)
            *length = size_t(size);
    }
    std::fclose(f);
    return copy;
}

int CPdfEngine::PreferredLayout()
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx)
        return 0;
    ScopedRecursiveLock docGuard(m_docLock);
    pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, m_doc), PDF_NAME(Root));
    int layout = 0;
    pdf_obj *pageLayout = pdf_dict_gets(ctx, root, "PageLayout");
    if (pdf_is_name(ctx, pageLayout)) {
        const std::string name = pdf_to_name(ctx, pageLayout);
        // "Right" is tested first because a name can match both rules: "TwoColumnRight" gives 2,
        // "TwoColumnLeft" gives 1. With a right-to-left direction the first becomes 0x12.
        if (name.size() >= 5 && name.compare(name.size() - 5, 5, "Right") == 0)
            layout = 2;
        else if (name.rfind("Two", 0) == 0)
            layout = 1;
    }
    pdf_obj *prefs = pdf_dict_gets(ctx, root, "ViewerPreferences");
    pdf_obj *direction = pdf_dict_gets(ctx, prefs, "Direction");
    if (pdf_is_name(ctx, direction) && std::strcmp(pdf_to_name(ctx, direction), "R2L") == 0)
        layout |= 0x10;
    return layout;
}

char16_t *CPdfEngine::GetProperty(const char *name)
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx || !name)
        return nullptr;
    ScopedRecursiveLock docGuard(m_docLock);
    if (std::strcmp(name, "PdfVersion") == 0) {
        const int v = pdf_version(ctx, m_doc);
        char text[64];
        // The range and the remainder together let only 17 through. Such a file with crypt
        // revision 5 gets the longer text; otherwise 17 gives "1.7".
        if (v >= 10 && v < 20 && v % 10 == 7 && m_doc->crypt && pdf_crypt_revision(ctx, m_doc->crypt) == 5)
            std::snprintf(text, sizeof text, "%d.%d Adobe Extension Level %d", v / 10, 7, 3);
        else
            std::snprintf(text, sizeof text, "%d.%d", v / 10, v % 10);
        return WideText::FromUtf8(text);
    }
    if (!m_info)
        return nullptr;
    pdf_obj *value = pdf_dict_gets(ctx, m_info, name);
    if (!value)
        return nullptr;
    char *utf8 = mu::textStringUtf8(ctx, value);
    if (!utf8)
        return nullptr;
    char16_t *text = WideText::FromUtf8(utf8);
    // This string came from MuPDF's allocator and goes back through fz_free, while the returned
    // text is the caller's to release with free.
    fz_free(ctx, utf8);
    return text;
}

bool CPdfEngine::AllowsPrinting()
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx)
        return false;
    ScopedRecursiveLock docGuard(m_docLock);
    // Without encryption there are no permission flags, so printing is allowed; AllowsCopying
    // follows the same rule with its own bit.
    return !m_doc->crypt || (pdf_crypt_permissions(ctx, m_doc->crypt) & 0x4) != 0;
}

bool CPdfEngine::AllowsCopying()
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx)
        return false;
    ScopedRecursiveLock docGuard(m_docLock);
    return !m_doc->crypt || (pdf_crypt_permissions(ctx, m_doc->crypt) & 0x10) != 0;
}

// The digest and key as hex text, in a new copy for the caller to free. Null unless a password
// step asked for the key to be saved.
char *CPdfEngine::GetDecryptionKey()
{
    return m_decryptionKey ? dupString(m_decryptionKey) : nullptr;
}

void CPdfEngine::RunGC()
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx)
        return;
    ScopedRecursiveLock docGuard(m_docLock);
    mu::ageStore(ctx);
}

// The trailer is lent, not given: the caller must not drop it and may use it only while this
// document is open. The lock covers just the lookup.
pdf_obj *CPdfEngine::GetTrailer()
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx)
        return nullptr;
    ScopedRecursiveLock docGuard(m_docLock);
    return pdf_trailer(ctx, m_doc);
}

// Answers a buffer the caller gives back with DropBuffer. PdfBuffer is only an opaque name for
// MuPDF's fz_buffer, which keeps MuPDF types out of the callers. Unlike ProcessStream, the load is
// limited to kMaxLoadedStreamBytes.
PdfBuffer *CPdfEngine::LoadStream(int num, int gen)
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx)
        return nullptr;
    ScopedRecursiveLock docGuard(m_docLock);
    if (num <= 0 || num >= pdf_xref_len(ctx, m_doc) || gen < 0 || gen > 65535)
        return nullptr;
    pdf_obj *ref = mu::newIndirect(ctx, m_doc, num, gen);
    fz_buffer *buf = ref ? mu::loadStreamObjectBounded(ctx, ref, kMaxLoadedStreamBytes) : nullptr;
    pdf_drop_obj(ctx, ref);
    return reinterpret_cast<PdfBuffer *>(buf);
}

void CPdfEngine::DropBuffer(PdfBuffer *buffer)
{
    if (fz_context *ctx = MuContext::Get())
        fz_drop_buffer(ctx, reinterpret_cast<fz_buffer *>(buffer));
}

// The pointer leads into the buffer itself, so it is valid only until the caller drops its
// reference.
const unsigned char *CPdfEngine::BufferData(PdfBuffer *buffer, size_t *length)
{
    fz_context *ctx = MuContext::Get();
    if (!buffer || !ctx)
        return nullptr;
    unsigned char *data = nullptr;
    const size_t len = fz_buffer_storage(ctx, reinterpret_cast<fz_buffer *>(buffer), &data);
    if (length)
        *length = len;
    return data;
}

// The document lock is held only while the stream is loaded. The processor runs without it, so it
// can call back into page operations, which take the page lock first, without breaking the lock
// order. 0 is also the answer when nothing could be loaded.
int CPdfEngine::ProcessStream(pdf_obj *ref, StreamProcessor *processor)
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx || !ref || !processor)
        return 0;
    fz_buffer *buf = nullptr;
    {
        ScopedRecursiveLock docGuard(m_docLock);
        buf = mu::loadStreamObject(ctx, m_doc, ref);
    }
    if (!buf)
        return 0;
    unsigned char *data = nullptr;
    const size_t len = fz_buffer_storage(ctx, buf, &data);
    const int result = processor->Process(data, len, reinterpret_cast<PdfBuffer *>(buf));
    // The engine's reference ends here, so a processor that needs the bytes later must copy them
    // or keep a reference of its own during Process.
    fz_drop_buffer(ctx, buf);
    return result;
}
