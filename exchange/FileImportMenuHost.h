#pragma once
// What the import menu asks of the application: the file panel and the import of the chosen
// files by their extension (exchange/FileOpening.h). Set by the launch; a fake in tests.
// Thread contract: main thread only.
class FileImportMenuHost
{
public:
    virtual ~FileImportMenuHost() = default;
    virtual void importBooks() = 0;
};
