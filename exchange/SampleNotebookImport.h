#pragma once
// The import of the built-in sample books and notebooks at launch. A stand-in until the samples
// exist: the check and the quick-guide import are recorded (CallTrace) and imports nothing.
// Thread contract: main thread only.
class SampleNotebookImport
{
public:
    // Imports the samples when their version changed and records the first start version.
    static void checkImportSampleNotebooks();
    // Imports the quick-guide notebook (recorded).
    static void importQuickGuide();
};
