#pragma once
// The import of the built-in sample books and notebooks at launch. A stand-in until the samples
// exist: the check is recorded (CallTrace) and imports nothing.
// Thread contract: main thread only.
class SampleNotebookImport
{
public:
    // Imports the samples when their version changed and records the first start version.
    static void checkImportSampleNotebooks();
    // The quick-guide import: imports nothing (no quick-guide notebook ships; the shell shows the
    // user guide itself). The launch check and the first-run walk-through call it.
    static void importQuickGuide();
};
