#pragma once
// The two sample books (our own PDF and EPUB, ":/samples/...") and their two sample notebooks that a
// new profile starts with. The samples are made at build time (exchange/samples); their identities
// are known here, so importing a sample book does not count as the user adding a file.
//
// Once per launch, checkImportSampleNotebooks() installs the samples when the stored sample version
// ("corvane_sampleversion") is not kSampleVersion, and marks a first start ("corvane_startversion").
// Installing copies the books into the documents folder (an existing sample PDF stays; the EPUB is
// always fresh), removes the notebooks of earlier sample versions (a book whose current notebook
// goes moves to its first remaining one), imports both packages (replacing the notebooks of the same
// ids without asking), titles them, keeps them out of the iCloud upload, clears their books' tags,
// enters them as their books' pending notebooks and stores the version. Failures are logged only: a
// sample that cannot be copied or imported is skipped and the version is stored all the same.
// Thread contract: main thread only.
#include <QString>
#include <QStringList>

class SampleNotebookHost;

class SampleNotebookImport
{
public:
    static inline const QString kSampleVersion = QStringLiteral("1.6.1");
    static inline const QString kStartVersion = QStringLiteral("1.0.0");
    static constexpr double kUserGuideVersion = 2.2;
    // The notebook ids (note-service ids) of earlier sample versions, removed on installing.
    static const QStringList kEarlierSampleIds;
    static const QStringList kBookFiles; // in the documents folder: the PDF, the EPUB
    static const QStringList kPackageFiles; // in the temporary folder, imported in this order
    static const QStringList kNotebookTitles; // "RidovezuzeSample1", "RidovezuzeSample2"

    // The identities of the sample books we ship.
    static QStringList sampleBookIdentities();

    // The launch's check (see above); `host` may be null (nothing is entered as pending then).
    static void checkImportSampleNotebooks(SampleNotebookHost *host);
    // Installs the samples whatever the stored version.
    static void importSampleNotebooks(SampleNotebookHost *host);
    // The quick-guide import: imports nothing (no quick-guide notebook ships; the shell shows the
    // user guide itself). The launch check and the first-run walk-through call it.
    static void importQuickGuide();
};
