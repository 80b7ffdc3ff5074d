#pragma once
// What the mind map asks of the workspace above it, which this folder cannot include. The folder
// that builds the workspace installs its host (setCurrent) and takes it off when it goes; tests
// install a fake. Without a host the mind map asks nothing and answers as if it stood alone. It
// asks nothing yet: each operation that needs the workspace adds a pure virtual question here,
// never a default that answers nothing.
// Thread contract: main thread only.

class MindMapHost
{
public:
    virtual ~MindMapHost() = default;

    static MindMapHost *current() { return s_current; }
    static void setCurrent(MindMapHost *host) { s_current = host; }

private:
    static inline MindMapHost *s_current = nullptr;
};
