// Where the client may send a token: the environment points it at a service on this computer only
// for 127.0.0.1, plain HTTP goes to 127.0.0.1 alone, and a linked store must be on the service's
// own hosts.
#include "sync/evernote/NoteServiceConfig.h"

#include <gtest/gtest.h>

// Checks the address rules of NoteServiceConfig without opening a connection. One test feeds
// load() through the process environment; the other fills the host fields by hand and asks
// serviceUrl() and isServiceUrl() for their answers. The accept-or-refuse rules are tables, and a
// failing row prints the address that broke it.
TEST(NoteServiceConfig, TheEnvironmentNamesOnlyALoopbackService)
{
    struct Case
    {
        const char *env;
        bool taken;
    };
    for (const Case &c : { Case { "127.0.0.1:4321", true }, Case { "notes.example.org:4321", false },
             Case { "localhost:4321", false }, Case { "10.0.0.1", false } }) {
        qputenv("VL_NOTESERVICE_HOST", c.env);
        const NoteServiceConfig config = NoteServiceConfig::load();
        // A refused value just has to differ from the host load() settles on: "localhost:4321"
        // gives false == false and passes, whatever the fallback host is.
        EXPECT_EQ(config.host == QString::fromLatin1(c.env), c.taken) << c.env;
    }
    // The variable belongs to the whole process, so a leftover value would reach later tests that
    // load a configuration.
    qunsetenv("VL_NOTESERVICE_HOST");
}

TEST(NoteServiceConfig, ServiceAddresses)
{
    NoteServiceConfig remote;
    remote.host = "notes.example.org";
    remote.chinaHost = "notes.example.cn";
    NoteServiceConfig local;
    local.host = "127.0.0.1:4321";
    EXPECT_EQ(remote.serviceUrl("/edam/user").toString(), QString("https://notes.example.org/edam/user"));
    EXPECT_EQ(local.serviceUrl("/oauth").toString(), QString("http://127.0.0.1:4321/oauth"));
    struct Case
    {
        const NoteServiceConfig &config;
        const char *url;
        bool accepted;
    };
    // The ".evil.test" row starts with the real host name, so a prefix comparison would let it
    // through. Port 9999 shows that the port counts too.
    const Case cases[] = {
        { remote, "https://notes.example.org/shard/s2/notestore", true },
        { remote, "https://notes.example.cn/shard/s2/notestore", true },
        { remote, "http://notes.example.org/shard/s2/notestore", false },
        { remote, "https://notes.example.org.evil.test/shard/s2/notestore", false },
        { remote, "http://127.0.0.1:4321/shard/s2/notestore", false },
        { local, "http://127.0.0.1:4321/shard/s2/notestore", true },
        { local, "http://127.0.0.1:9999/shard/s2/notestore", false },
        { local, "http://notes.example.org/shard/s2/notestore", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.config.isServiceUrl(QUrl(c.url)), c.accepted) << c.url;
}
