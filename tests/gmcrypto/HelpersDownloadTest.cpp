// Downloads into the cache folder from a loopback HTTP server: only http and
// https, bounded redirects, HTTP errors fail, time-outs and size caps, no
// file left behind, and failed URLs remembered for the run.

#include "LoopbackServer.h"
#include "download-curl.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FreeC { void operator()(void* p) const { std::free(p); } };
using CString = std::unique_ptr<char, FreeC>;

const download_limits kQuick = {1000, 1000, 1024 * 1024};

std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int filesIn(const std::string& folder)
{
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

class Download : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        folder.reset(config_subfolder_path("Downloads"));
        ASSERT_TRUE(folder);
        server.setRoute("/ok", {200, "issuer bytes", "", false});
        server.setRoute("/missing", {404, "<html>not here</html>", "", false});
        server.setRoute("/to-ok", {302, "", server.url("/ok"), false});
        server.setRoute("/to-file", {302, "", "file:///etc/hostname", false});
        server.setRoute("/loop", {302, "", server.url("/loop"), false});
        server.setRoute("/silent", {200, "", "", true});
        server.setRoute("/big", {200, std::string(2 * 1024 * 1024, 'x'), "", false});
    }

    LoopbackServer server;
    CString folder;
};

TEST_F(Download, Outcomes)
{
    struct {
        const char* name;
        std::string url;
        const char* path;
        bool wantFile;
        const char* wantContent;
    } const kTests[] = {
        {"plain", server.url("/ok"), "/ok", true, "issuer bytes"},
        {"redirect to http", server.url("/to-ok"), "/to-ok", true, "issuer bytes"},
        {"http error", server.url("/missing"), "/missing", false, nullptr},
        {"redirect to file", server.url("/to-file"), "/to-file", false, nullptr},
        {"endless redirects", server.url("/loop"), "/loop", false, nullptr},
        {"silent server", server.url("/silent"), "/silent", false, nullptr},
        {"over the size cap", server.url("/big"), "/big", false, nullptr},
        {"file scheme", "file:///etc/hostname", nullptr, false, nullptr},
        {"ftp scheme", "ftp://127.0.0.1:1/ok", nullptr, false, nullptr},
        {"no scheme", "/etc/hostname", nullptr, false, nullptr},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        CString file(download_to_temp_file(t.url.c_str(), folder.get(), &kQuick));
        EXPECT_EQ(file != nullptr, t.wantFile);
        if (t.path) {
            EXPECT_GE(server.hits(t.path), 1);
        }
        if (!file) {
            EXPECT_EQ(filesIn(folder.get()), 0);
            continue;
        }
        EXPECT_EQ(std::string(file.get()).rfind(std::string(folder.get()) + "temp-", 0), 0u);
        EXPECT_EQ(readFile(file.get()), t.wantContent);
        std::remove(file.get());
    }
    EXPECT_EQ(server.hits("/loop"), 4);
}

TEST_F(Download, FailedUrlIsNotFetchedAgain)
{
    const std::string url = server.url("/missing?again");
    server.setRoute("/missing?again", {404, "", "", false});
    EXPECT_EQ(download_to_temp_file(url.c_str(), folder.get(), &kQuick), nullptr);
    EXPECT_EQ(download_to_temp_file(url.c_str(), folder.get(), &kQuick), nullptr);
    EXPECT_EQ(server.hits("/missing?again"), 1);
    EXPECT_EQ(filesIn(folder.get()), 0);
}

// The recipient check of an encrypted document may download on another
// thread while the verifier does: failures of both are remembered.
TEST_F(Download, FailuresOfTwoThreadsAreAllRemembered)
{
    std::vector<std::string> paths[2];
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 5; ++i) {
            paths[t].push_back("/gone-" + std::to_string(t) + "-" + std::to_string(i));
            server.setRoute(paths[t].back(), {404, "", "", false});
        }
    const auto fail = [this, &paths](int t) {
        for (const std::string& path : paths[t])
            CString(download_to_temp_file(server.url(path).c_str(), folder.get(), &kQuick));
    };
    std::thread other(fail, 1);
    fail(0);
    other.join();
    fail(0);
    fail(1);
    for (const auto& list : paths)
        for (const std::string& path : list)
            EXPECT_EQ(server.hits(path), 1) << path;
}

// A budget bounds every transfer after it starts: a silent server is left when
// it is spent, later URLs are not asked at all, and a URL cut short is not
// remembered as failed once the budget is over.
TEST_F(Download, BudgetBoundsTheTransfers)
{
    server.setRoute("/silent-1", {200, "", "", true});
    server.setRoute("/silent-2", {200, "", "", true});
    download_budget_start(200);
    EXPECT_FALSE(CString(download_to_temp_file(server.url("/silent-1").c_str(), folder.get(), nullptr)));
    EXPECT_FALSE(CString(download_to_temp_file(server.url("/silent-2").c_str(), folder.get(), nullptr)));
    EXPECT_EQ(download_budget_skipped(), 2);
    download_budget_end();
    EXPECT_EQ(server.hits("/silent-1"), 1);
    EXPECT_EQ(server.hits("/silent-2"), 0);
    EXPECT_EQ(filesIn(folder.get()), 0);

    server.setRoute("/silent-1", {200, "now answered", "", false});
    CString file(download_to_temp_file(server.url("/silent-1").c_str(), folder.get(), &kQuick));
    ASSERT_TRUE(file);
    EXPECT_EQ(readFile(file.get()), "now answered");
    std::remove(file.get());
}

// A thread that joins a running budget's deadline is bound by it as the
// thread that started it: a silent server is left when the time is spent,
// the cut counted on the joining thread alone. Joining where no budget ran
// starts none.
TEST_F(Download, JoinedBudgetEndsWithTheStartedOne)
{
    server.setRoute("/silent-joined", {200, "", "", true});
    download_budget_start(200);
    const download_budget_deadline deadline = download_budget_share();
    bool running = false;
    int skipped = -1;
    std::thread helper([&] {
        download_budget_join(deadline);
        running = download_budget_running();
        CString(download_to_temp_file(server.url("/silent-joined").c_str(), folder.get(), nullptr));
        skipped = download_budget_skipped();
        download_budget_end();
    });
    helper.join();
    EXPECT_TRUE(running);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(download_budget_skipped(), 0);
    download_budget_end();
    EXPECT_EQ(server.hits("/silent-joined"), 1);
    EXPECT_EQ(filesIn(folder.get()), 0);

    const download_budget_deadline none = download_budget_share();
    std::thread idle([&] {
        download_budget_join(none);
        running = download_budget_running();
    });
    idle.join();
    EXPECT_FALSE(running);
}

} // namespace
