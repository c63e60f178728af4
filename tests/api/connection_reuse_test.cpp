// Kept connections through the exports against the sandbox: how many connections the calls
// open, that a closed one is not reused, that the pool outlives the client, and that a hostile
// server cannot hold the workers past the deadline.
#include "api/NorvoSMS.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/notification_window.h"
#include "tests/sandbox/sandbox_client.h"

namespace {

// Every one of `count` messages answered and the batch's "end".
bool AllAnswered(const NotificationWindow& window, std::size_t count) {
  const auto& notes = window.Notes();
  return notes.size() >= count + 1 && std::find(notes.begin(), notes.end(), "end") != notes.end();
}

class ConnectionReuse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sandbox::UseForLibrary(); }
  void SetUp() override {
    sandbox::Reset();  // also closes the connections the sandbox kept
    m_window = std::make_unique<NotificationWindow>();
    m_hwnd = m_window->Handle();
  }
  void TearDown() override {
    DestroyThread();
    FreeDll();
    m_window.reset();
    unsetenv("NORVOSMS_TIMEOUT");
    unsetenv("NORVOSMS_MAX_ANSWER");
    sandbox::UseForLibrary();
  }
  std::unique_ptr<NotificationWindow> m_window;
  HWND m_hwnd = 0;
};

TEST_F(ConnectionReuse, CallsInARowShareOneConnectionThatOutlivesTheClient) {
  InitHostIP();
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(HostIPSMS(), "127.0.0.1") << i;
  sandbox::Connections use = sandbox::ConnectionReport();
  EXPECT_EQ(use.accepted, 1);
  EXPECT_EQ(use.requests, std::vector<int>{10});

  FreeDll();
  InitDLL("demo", "demo-key");
  EXPECT_STREQ(HostIPSMS(), "127.0.0.1");
  EXPECT_EQ(sandbox::ConnectionReport().requests, std::vector<int>{11});
}

TEST_F(ConnectionReuse, AConnectionTheServerClosedIsNotReused) {
  InitHostIP();
  EXPECT_STREQ(HostIPSMS(), "127.0.0.1");
  sandbox::Plan("close-after");  // a new plan meets a fresh connection
  EXPECT_STREQ(HostIPSMS(), "127.0.0.1");
  EXPECT_STREQ(HostIPSMS(), "127.0.0.1");
  EXPECT_STREQ(HostIPSMS(), "127.0.0.1");
  EXPECT_EQ(sandbox::ConnectionReport().requests, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(sandbox::RequestCount(), 4) << "a request was sent twice";
}

// A connection opened after another to the same server resumes its TLS session.
TEST_F(ConnectionReuse, ANewConnectionResumesTheTlsSession) {
  InitHostIP();
  EXPECT_STREQ(HostIPSMS(), "127.0.0.1");
  sandbox::Reset();  // closes the kept connection: the next call needs a new one
  EXPECT_STREQ(HostIPSMS(), "127.0.0.1");
  sandbox::Connections use = sandbox::ConnectionReport();
  EXPECT_EQ(use.accepted, 1);
  EXPECT_EQ(use.resumed, 1) << "the new connection made a full handshake";
}

// libcurl would send a request again on a new connection when the kept one dies before any
// answer byte; the service may already hold it, so the call fails instead.
TEST_F(ConnectionReuse, ARequestWhoseKeptConnectionDiesIsNotSentAgain) {
  InitHostIP();
  EXPECT_STREQ(HostIPSMS(), "127.0.0.1");
  sandbox::Control("POST", "/plan?kept", "reset");  // read on the kept connection, then reset
  testing::internal::CaptureStdout();
  EXPECT_STREQ(HostIPSMS(), "error");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "HttpSendRequest : Connection reset");
  EXPECT_EQ(sandbox::RequestCount(), 2) << "the request was sent again";
  EXPECT_STREQ(HostIPSMS(), "127.0.0.1");  // a fresh connection serves the next call
  EXPECT_EQ(sandbox::ConnectionReport().requests, (std::vector<int>{2, 1}));
}

TEST_F(ConnectionReuse, ThreeWorkersUseAtMostThreeConnections) {
  InitDLL("demo", "demo-key");
  CreateThreadDll();
  StartSMS();
  for (int i = 0; i < 100; ++i)
    SendSMS(m_hwnd, "010" + std::to_string(20000000 + i), "0212345678", "pooled", "", "pool", 100, "N");
  ASSERT_TRUE(m_window->PumpUntil([&] { return AllAnswered(*m_window, 100); }, std::chrono::minutes(2)))
      << m_window->Notes().size();
  StopSMS();
  sandbox::Connections use = sandbox::ConnectionReport();
  EXPECT_LE(use.accepted, 3);
  int total = 0;
  for (int n : use.requests) total += n;
  EXPECT_EQ(total, 100);
  EXPECT_EQ(sandbox::RequestCount(), 100);
}

// Every other message is refused by a server that then writes an unasked acceptance on the same
// connection, with the refusal or right behind it: no other message may take it for its own.
TEST_F(ConnectionReuse, SuccessNotesEqualTheServiceAcceptancesWhenTheServerAnswersTwice) {
  constexpr int kMessages = 300;
  for (int i = 0; i < kMessages; ++i) {
    const char* answer = i % 4 == 0 ? " transport extra same E106" : i % 4 == 1 ? " transport extra next E106" : "";
    if (*answer) sandbox::Control("POST", "/send/answer", "010" + std::to_string(40000000 + i) + answer);
  }
  InitDLL("demo", "demo-key");
  CreateThreadDll();
  StartSMS();
  testing::internal::CaptureStdout();  // each failed call prints its reason
  for (int i = 0; i < kMessages; ++i)
    SendSMS(m_hwnd, "010" + std::to_string(40000000 + i), "0212345678", "twice", "", "twice", kMessages, "N");
  // One note a message; a failed call gives "error" and the batch no "end".
  bool answered = m_window->PumpUntil([&] { return m_window->Notes().size() >= kMessages; }, std::chrono::minutes(2));
  std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answered) << m_window->Notes().size();
  StopSMS();
  std::size_t successes = 0;
  for (const std::string& note : m_window->Notes())
    successes += !note.empty() && note.find_first_not_of("0123456789") == std::string::npos;
  std::istringstream outcomes(sandbox::Control("GET", "/send/requests?outcomes"));
  std::size_t acceptances = 0, requests = 0;
  std::map<std::string, std::string> seen;  // phone -> where and how each copy arrived
  std::string repeated;
  for (std::string line; std::getline(outcomes, line); ++requests) {
    acceptances += line.size() > 5 && line.substr(line.size() - 5) == "\t0000";
    const std::string phone = line.substr(0, line.find('\t'));
    if (phone.compare(0, 4, "0104") != 0 || phone.size() != 11) repeated += "\n  not sent by this test: " + line;
    std::string& copies = seen[phone];
    if (!copies.empty()) repeated += "\n  " + line + " (also " + copies + ")";
    copies += "#" + std::to_string(requests) + " " + line.substr(line.rfind('\t') + 1) + " ";
  }
  // Should a message go twice, the run says which, and what the client printed meanwhile.
  EXPECT_EQ(requests, static_cast<std::size_t>(kMessages))
      << "received more than once or not sent here:" << repeated << "\nprinted by failed calls: " << printed;
  EXPECT_EQ(acceptances, 150u);
  EXPECT_EQ(successes, acceptances);
}

TEST_F(ConnectionReuse, StopAndFreeReturnWithinTheDeadlineWhateverTheServerDoes) {
  setenv("NORVOSMS_TIMEOUT", "2", 1);
  InitDLL("demo", "demo-key");
  CreateThreadDll();
  sandbox::Plan("drip-head 60");
  sandbox::Plan("drip-body 60");
  sandbox::Plan("drip-head 60");
  for (int i = 0; i < 3; ++i)
    SendSMS(m_hwnd, "010" + std::to_string(30000000 + i), "0212345678", "held", "", "hold", 3, "N");
  m_window->PumpUntil([] { return false; }, std::chrono::milliseconds(500));  // the workers are in their calls
  auto start = std::chrono::steady_clock::now();
  StopSMS();
  DestroyThread();
  FreeDll();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 4.0);
}

TEST_F(ConnectionReuse, PlainHttpEndpointIsRefusedAndNothingIsSent) {
  std::string url = sandbox::Where().apiUrl;  // https://127.0.0.1:PORT/api_app
  setenv("NORVOSMS_API_URL", ("http" + url.substr(5)).c_str(), 1);
  InitHostIP();
  testing::internal::CaptureStdout();
  EXPECT_STREQ(HostIPSMS(), "error");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "NORVOSMS_API_URL must begin with \"https://\" (plain http only with NORVOSMS_INSECURE_TLS=1); "
            "nothing was sent");
  EXPECT_EQ(sandbox::ConnectionReport().accepted, 0);
  EXPECT_EQ(sandbox::RequestCount(), 0);
}

TEST_F(ConnectionReuse, ApiUrlsThatCannotBeHonouredSendNothing) {
  std::string url = sandbox::Where().apiUrl;  // https://127.0.0.1:PORT/api_app
  std::string port = url.substr(url.rfind(':') + 1, url.find('/', 8) - url.rfind(':') - 1);
  const struct {
    std::string url;
    const char* problem;
  } cases[] = {
      {"https://user:pass@127.0.0.1:" + port + "/api_app", "it has a user part (user@host), which is refused"},
      {"https://127.0.0.1:" + std::to_string(std::stoi(port) + 65536) + "/api_app",
       "its port is not a number from 1 to 65535"},
      {"https://127.0.0.1:0/api_app", "its port is not a number from 1 to 65535"},
      {"https://127.0.0.1:-1/api_app", "its port is not a number from 1 to 65535"},
      {"https://127.0.0.1:/api_app", "its port is empty"},
      {"https://[::1]:" + port + "/api_app", "it names an IPv6 literal, which is not supported"},
  };
  InitHostIP();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    setenv("NORVOSMS_API_URL", c.url.c_str(), 1);
    testing::internal::CaptureStdout();
    EXPECT_STREQ(HostIPSMS(), "error");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("NORVOSMS_API_URL cannot be honoured: ") + c.problem + "; nothing was sent");
  }
  EXPECT_EQ(sandbox::ConnectionReport().accepted, 0);
  EXPECT_EQ(sandbox::RequestCount(), 0);
}

TEST_F(ConnectionReuse, TimeoutAndAnswerCapThatCannotBeHonouredSendNothing) {
  InitHostIP();
  for (const char* name : {"NORVOSMS_TIMEOUT", "NORVOSMS_MAX_ANSWER"}) {
    for (const char* value : {"2s", "0", "-1", "abc", "1e9", "99999999999999999999", "", " -1", "+2"}) {
      SCOPED_TRACE(std::string(name) + "=" + value);
      setenv(name, value, 1);
      testing::internal::CaptureStdout();
      EXPECT_STREQ(HostIPSMS(), "error");
      std::string printed = testing::internal::GetCapturedStdout();
      EXPECT_EQ(printed.rfind(std::string(name) + "=\"" + value + "\" cannot be honoured: ", 0), 0u) << printed;
      unsetenv(name);
    }
  }
  EXPECT_EQ(sandbox::RequestCount(), 0);
}

}  // namespace
