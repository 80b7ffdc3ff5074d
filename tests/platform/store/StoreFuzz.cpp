// libFuzzer target: arbitrary bytes as a store file (opened, every record read) and as a
// predicate format (parsed and run). Neither may crash, hang or leak. Build with -DVL_FUZZ=ON
// and clang; run: fuzz_store -max_len=65536 corpus/
#include "platform/store/Context.h"
#include "platform/store/StoreCoordinator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace store;

namespace {

std::shared_ptr<StoreModel> model()
{
    static std::shared_ptr<StoreModel> m = [] {
        auto model = std::make_shared<StoreModel>(QStringLiteral("TestModel"));
        EntityDescription note(QStringLiteral("Note"));
        note.addAttribute(QStringLiteral("noteid"), AttributeType::String, true);
        note.addAttribute(QStringLiteral("title"), AttributeType::String);
        note.addAttribute(QStringLiteral("zindex"), AttributeType::Integer32);
        note.addAttribute(QStringLiteral("note_date"), AttributeType::Date);
        note.addAttribute(QStringLiteral("notes"), AttributeType::Transformable);
        model->addEntity(note);
        return model;
    }();
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = dir.filePath(QStringLiteral("fuzz.sqlite"));
    for (const char *suffix : { "", "-wal", "-shm", "-journal" })
        QFile::remove(path + QLatin1String(suffix));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(bytes);
    }
    StoreOptions options;
    options.journalMode = StoreOptions::JournalMode::Delete;
    if (auto coordinator = StoreCoordinator::open(model(), path, options)) {
        Context ctx(coordinator, Context::MergePolicy::StoreWins);
        for (const RecordPtr &r : ctx.fetchObjects(FetchRequest(QStringLiteral("Note"))))
            (void)r->dictionaryWithValues();
        // The same bytes as a predicate over the opened store.
        const Predicate p
            = Predicate::fromFormat(QString::fromUtf8(bytes.left(512)), { QStringLiteral("x"), 1 });
        (void)ctx.count(FetchRequest(QStringLiteral("Note"), p));
    }
    const Predicate p
        = Predicate::fromFormat(QString::fromUtf8(bytes.left(4096)), { QStringLiteral("a"), 2, QVariant() });
    (void)p.toString();
    return 0;
}
