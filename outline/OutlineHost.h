#pragma once
// What the notebook outline asks of the workspace above it, which this folder cannot include. The
// folder that builds the workspace installs its host (setCurrent) and takes it off when it goes;
// tests install a fake. Without a host the outline asks nothing and answers as if it stood alone.
// It asks nothing yet: each operation that needs the workspace adds a pure virtual question here,
// never a default that answers nothing.
// Thread contract: main thread only.

class OutlineHost
{
public:
    virtual ~OutlineHost() = default;

    static OutlineHost *current() { return s_current; }
    static void setCurrent(OutlineHost *host) { s_current = host; }

private:
    static inline OutlineHost *s_current = nullptr;
};
