// DownloadFile against real servers on the loopback: Python's http.server for documents, and a
// scripted server for the ways a broken or hostile server answers. A failed download answers
// 0 and leaves the earlier file whole, with no temporary file beside it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "files/files_fixture.h"
#include "kestrel.h"
#include "services_fixture.h"
#include "support/faults.h"
#include "system/services_c.h"

namespace kestrel {
namespace {

constexpr double kOneHourMs = 3600e3;
const std::string kOldContent = "the earlier file";

// The body every scripted answer is cut from: every byte value, four times.
std::string ScriptedBody() {
    std::string body;
    for (int round = 0; round < 4; ++round)
        for (int byte = 0; byte < 256; ++byte) body += static_cast<char>(byte);
    return body;
}

class DownloadTest : public test::FilesTest {
protected:
    DownloadLimits savedLimits;

    void SetUp() override {
        FilesTest::SetUp();
        savedLimits = DownloadLimitsInForce();
        ASSERT_TRUE(std::filesystem::create_directory(Path("site")));
        ASSERT_TRUE(std::filesystem::create_directory(Path("saved")));
    }
    void TearDown() override {
        DownloadLimitsInForce() = savedLimits;
        FilesTest::TearDown();
    }

    std::unique_ptr<test::ListeningProcess> DocumentServer(const char* bind = "127.0.0.1") {
        return std::make_unique<test::ListeningProcess>(
            std::vector<std::string>{KESTREL_PYTHON3, "-u", "-m", "http.server", "--bind", bind, "--directory",
                                     Path("site"), "0"},
            Path("document-server.txt"));
    }
    std::unique_ptr<test::ListeningProcess> ScriptedServer(std::vector<std::string> mode) {
        std::vector<std::string> argv = {KESTREL_PYTHON3, KESTREL_HTTP_SERVER};
        argv.insert(argv.end(), mode.begin(), mode.end());
        return std::make_unique<test::ListeningProcess>(argv, Path("scripted-server.txt"));
    }

    std::string Saved() const { return Path("saved/file.bin"); }
    double Download(const char* host, const char* path, double port) {
        return DownloadFile(host, path, port, Saved().c_str());
    }
    // Only the saved file is in its folder: no temporary file was left behind.
    std::vector<std::string> SavedFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path("saved")))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(DownloadTest, ADocumentIsSavedAsExactlyTheBytesAfterTheHeader) {
    std::string document = ScriptedBody() + "\r\n\r\nHTTP/1.0 200 OK\r\n\r\n" + ScriptedBody();
    test::WriteFile(Path("site/doc.bin"), document);
    auto server = DocumentServer();
    ASSERT_NE(server->port, 0) << server->Output();
    test::WriteFile(Saved(), kOldContent);
    EXPECT_EQ(Download("127.0.0.1", "/doc.bin", server->port), 1);
    EXPECT_EQ(test::ReadFile(Saved()), document);
    EXPECT_EQ(SavedFolder(), std::vector<std::string>{"file.bin"});
}

TEST_F(DownloadTest, IPv6AddressesWorkWithAndWithoutBrackets) {
    test::WriteFile(Path("site/six.txt"), "over IPv6");
    auto server = DocumentServer("::1");
    ASSERT_NE(server->port, 0) << server->Output();
    for (const char* host : {"::1", "[::1]"}) {
        std::remove(Saved().c_str());
        EXPECT_EQ(Download(host, "/six.txt", server->port), 1) << host;
        EXPECT_EQ(test::ReadFile(Saved()), "over IPv6") << host;
    }
}

TEST_F(DownloadTest, AnErrorStatusAnswers0AndKeepsTheEarlierFile) {
    auto server = DocumentServer();
    ASSERT_NE(server->port, 0) << server->Output();
    test::WriteFile(Saved(), kOldContent);
    EXPECT_EQ(Download("127.0.0.1", "/missing.txt", server->port), 0);
    EXPECT_EQ(test::ReadFile(Saved()), kOldContent);
    EXPECT_EQ(SavedFolder(), std::vector<std::string>{"file.bin"});
}

// A full disk, a read-only folder or a folder the game may not write: the download answers 0,
// the earlier file stays whole, no temporary file is left, and the error log says which file
// and why. A refused answer (the test above) is no failed write and leaves no such line.
TEST_F(DownloadTest, SavingWhereTheDiskRefusesAnswers0AndSaysWhy) {
    constexpr size_t kTmpfsBytes = 256 * 1024;
    test::TempTmpdir logFolder;
    test::WriteFile(Path("site/big.bin"), std::string(2 * kTmpfsBytes, 'b'));
    auto server = DocumentServer();
    ASSERT_NE(server->port, 0) << server->Output();
    for (const test::TmpfsFault& fault : test::kTmpfsFaults) {
        SCOPED_TRACE(fault.reason);
        test::SmallTmpfs disk(Path("saved"), kTmpfsBytes);
        if (!disk.Mounted()) GTEST_SKIP() << disk.Failure();
        test::WriteFile(Saved(), kOldContent);
        ASSERT_TRUE(fault.apply(disk));
        test::WithoutPermissionOverride owner(fault.withoutPermissionOverride);
        if (!owner.Failure().empty()) GTEST_SKIP() << owner.Failure();
        ClearErrorLog();
        EXPECT_EQ(Download("127.0.0.1", "/big.bin", server->port), 0);
        EXPECT_EQ(test::ReadFile(Saved()), kOldContent);
        EXPECT_EQ(test::Leftovers(Path("saved")), std::vector<std::string>());
        EXPECT_EQ(test::CountIn(ErrorLogPath(), "Cannot save " + Saved() + ": " + fault.reason + "\r\n"), 1)
            << test::ReadFile(ErrorLogPath());
    }
    ClearErrorLog();
    EXPECT_EQ(Download("127.0.0.1", "/missing.txt", server->port), 0);
    EXPECT_EQ(test::CountIn(ErrorLogPath(), "Cannot save"), 0);
}

TEST_F(DownloadTest, TheRequestIsTheStatedHttp10Get) {
    std::string request = Path("request.txt");
    auto server = ScriptedServer({"record", request});
    ASSERT_NE(server->port, 0) << server->Output();
    EXPECT_EQ(Download("127.0.0.1", "/some/path?q=1", server->port), 1);
    EXPECT_EQ(test::ReadFile(request),
              "GET /some/path?q=1 HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Kestrel game\r\n\r\n");
    EXPECT_EQ(test::ReadFile(Saved()), ScriptedBody());
}

TEST_F(DownloadTest, AHeaderOfBareLineFeedsEndsAtTheBlankLine) {
    auto server = ScriptedServer({"lf-only"});
    ASSERT_NE(server->port, 0) << server->Output();
    EXPECT_EQ(Download("127.0.0.1", "/", server->port), 1);
    EXPECT_EQ(test::ReadFile(Saved()), "abc");
}

TEST_F(DownloadTest, ATenMebibyteBodyArrivesWhole) {
    constexpr int kBodyBytes = 10 << 20;
    auto server = ScriptedServer({"big", std::to_string(kBodyBytes)});
    ASSERT_NE(server->port, 0) << server->Output();
    EXPECT_EQ(Download("127.0.0.1", "/big", server->port), 1);
    std::string saved = test::ReadFile(Saved());
    ASSERT_EQ(saved.size(), static_cast<size_t>(kBodyBytes));
    std::string body = ScriptedBody();
    for (size_t at = 0; at < saved.size(); at += body.size())
        ASSERT_EQ(saved.compare(at, body.size(), body), 0) << "at " << at;
}

// Each way a server can fail us answers 0 within the limits, and the earlier file stays.
TEST_F(DownloadTest, BrokenAndHostileServersAnswer0AndKeepTheEarlierFile) {
    DownloadLimitsInForce().idleMs = 500;
    const std::vector<std::vector<std::string>> modes = {
        {"status", "404"},      {"status", "500"},      {"status", "301"},     {"chunked"},
        {"endless-header"},     {"stall-before-header"}, {"stall-in-header"},  {"stall-mid-body"},
        {"close-mid-body"},     {"reset-mid-body"},     {"longer-than-length"},
    };
    for (const auto& mode : modes) {
        auto server = ScriptedServer(mode);
        ASSERT_NE(server->port, 0) << server->Output();
        test::WriteFile(Saved(), kOldContent);
        EXPECT_EQ(Download("127.0.0.1", "/", server->port), 0) << mode[0];
        EXPECT_EQ(test::ReadFile(Saved()), kOldContent) << mode[0];
        EXPECT_EQ(SavedFolder(), std::vector<std::string>{"file.bin"}) << mode[0];
    }
}

// A listener whose backlog is full takes no more connections: the connect waits, then gives up.
TEST_F(DownloadTest, AConnectionNeverAcceptedTimesOut) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    DownloadLimitsInForce().connectMs = 500;
    test::WriteFile(Saved(), kOldContent);
    EXPECT_EQ(Download("127.0.0.1", "/", ntohs(address.sin_port)), 0);
    EXPECT_EQ(test::ReadFile(Saved()), kOldContent);
    for (int filler : fillers) close(filler);
    close(listener);
}

// With a connect limit of an hour, these would hang the test unless they fail at once.
TEST_F(DownloadTest, AnUnknownHostOrARefusedPortAnswers0AtOnce) {
    DownloadLimitsInForce().connectMs = kOneHourMs;
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(probe);
    EXPECT_EQ(Download("127.0.0.1", "/", ntohs(address.sin_port)), 0);
    EXPECT_EQ(Download("no-such-host.invalid", "/", 80), 0);
    EXPECT_FALSE(test::FileExists(Saved()));
}

TEST_F(DownloadTest, BadArgumentsAnswer0WithoutAFile) {
    std::string request = Path("request.txt");
    auto server = ScriptedServer({"record", request});
    ASSERT_NE(server->port, 0) << server->Output();
    const double port = server->port;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Download("127.0.0.1", "/a\r\nX-Injected: 1", port), 0);
    EXPECT_EQ(Download("127.0.0.1\r\nX-Injected: 1", "/", port), 0);
    EXPECT_EQ(Download("127.0.0.1", "/", nan), 0);
    EXPECT_EQ(Download("127.0.0.1", "/", 0), 0);
    EXPECT_EQ(Download("", "/", port), 0);
    EXPECT_FALSE(test::FileExists(request));
    EXPECT_EQ(DownloadFile("127.0.0.1", "/", port, Path("no/such/folder/file").c_str()), 0);
    EXPECT_EQ(DownloadFile("127.0.0.1", "/", port, ""), 0);
    EXPECT_FALSE(test::FileExists(Saved()));
    // The port is wrapped into 16 bits: 65536 more is the same port.
    EXPECT_EQ(Download("127.0.0.1", "/", port + 65536), 1);
}

#ifdef X_CLOSE_REQUEST_PATH
// The server sends the header, then a close request to our window, and sends the body only
// once the pumped event queue has shown it: a transfer that did not pump would get a short body.
TEST_F(DownloadTest, TheWindowKeepsPumpingDuringTheTransfer) {
    if (!test::HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    std::string flag = Path("close-seen");
    test::PumpedWindow window(flag);
    ASSERT_TRUE(window.opened);
    ASSERT_FALSE(window.windowId.empty());
    auto server = ScriptedServer({"pump", X_CLOSE_REQUEST_PATH, window.windowId, flag});
    ASSERT_NE(server->port, 0) << server->Output();
    EXPECT_EQ(Download("127.0.0.1", "/", server->port), 1);
    EXPECT_EQ(test::ReadFile(Saved()), ScriptedBody());
}
#endif

}  // namespace
}  // namespace kestrel
