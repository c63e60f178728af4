// XmlRpcClient over the real HTTP stack against the sandbox: each situation as one case of
// planned answer in, result and error text out.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/sandbox/sandbox_client.h"
#include "xmlrpc/xmlrpc_client.h"

namespace {

XmlRpcValue OneString(const std::string& text) {
  XmlRpcValue params;
  params.ensureArraySize(1);
  params.element(0) = XmlRpcValue(text);
  return params;
}

const char kHostIpDocument[] = "<request><method>SMS.host_ip</method></request>";

struct Case {
  const char* plan;  // "" for the sandbox's own answer
  bool ok;
  const char* error;  // the expected lastError
  XmlRpcType resultType;
};

class XmlRpcClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox::UseForLibrary();
    unsetenv("NORVOSMS_INSECURE_TLS");
    sandbox::Reset();
  }
  void TearDown() override {
    setenv("NORVOSMS_CA_FILE", sandbox::Where().caFile.c_str(), 1);
    unsetenv("NORVOSMS_INSECURE_TLS");
  }
};

TEST_F(XmlRpcClientTest, AnswersAndFailuresFromTheService) {
  const Case cases[] = {
      {"", true, "", XmlRpcType::String},
      {"string 203.0.113.9", true, "", XmlRpcType::String},
      {"int 5", true, "", XmlRpcType::Int},
      {"status 404 Not Found", false, "Low level (HTTP) error: 404 Not Found", XmlRpcType::Invalid},
      {"status 500 Internal Server Error", false, "Low level (HTTP) error: 500 Internal Server Error",
       XmlRpcType::Invalid},
      {"empty", false, "Invalid XMLRPC response: content size is 0", XmlRpcType::Invalid},
      {"fault-struct Not today", false, "Not today", XmlRpcType::Struct},
      {"fault-struct ", true, "", XmlRpcType::Struct},
      {"fault-int 7", false, "unspecified error", XmlRpcType::Struct},
      {"fault-value oops", false, "type error: expected a struct", XmlRpcType::String},
      // Malformed answers whose remaining text is empty still fail.
      {"html <html>", false, "Invalid XMLRPC response", XmlRpcType::Invalid},
      {"body <?xml version=\"1.0\"?>", false, "Invalid XMLRPC response", XmlRpcType::Invalid},
      {"plain", false, "HttpSendRequest : Talking HTTPS to an HTTP server?", XmlRpcType::Invalid},
      {"close", false, "HttpSendRequest : Connection aborted", XmlRpcType::Invalid},
      {"reset", false, "HttpSendRequest : Connection reset", XmlRpcType::Invalid},
      {"wrong-name", false, "HttpSendRequest : Error 12038", XmlRpcType::Invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plan);
    if (*c.plan) sandbox::Plan(c.plan);
    XmlRpcClient client(sandbox::Where().apiUrl.c_str());
    client.setIgnoreUnknownAuthority(true);
    XmlRpcValue result;
    EXPECT_EQ(client.execute("norvosms", OneString(kHostIpDocument), result), c.ok);
    EXPECT_EQ(client.lastError(), c.error);
    EXPECT_EQ(result.type(), c.resultType);
  }
}

TEST_F(XmlRpcClientTest, StringResultIsTheServiceTextByteForByte) {
  sandbox::Plan("string <response><code>0000</code></response>\r\n");
  XmlRpcClient client(sandbox::Where().apiUrl.c_str());
  XmlRpcValue result;
  ASSERT_TRUE(client.execute("norvosms", OneString(kHostIpDocument), result)) << client.lastError();
  EXPECT_EQ(result.asString(), "<response><code>0000</code></response>\r\n");
}

TEST_F(XmlRpcClientTest, HtmlPageBecomesTheErrorCutTo1254Characters) {
  std::string page(3000, 'x');
  sandbox::Plan("html <html>" + page);
  XmlRpcClient client(sandbox::Where().apiUrl.c_str());
  XmlRpcValue result;
  EXPECT_FALSE(client.execute("norvosms", OneString(kHostIpDocument), result));
  EXPECT_EQ(client.lastError(), std::string(1254, 'x'));
}

TEST_F(XmlRpcClientTest, ResetWhileReadingTheBodyFails) {
  sandbox::Plan("reset-body");
  XmlRpcClient client(sandbox::Where().apiUrl.c_str());
  XmlRpcValue result;
  EXPECT_FALSE(client.execute("norvosms", OneString(kHostIpDocument), result));
  EXPECT_FALSE(client.lastError().empty());
}

TEST_F(XmlRpcClientTest, KoreanCallTextIsPostedAsUtf8WithItsByteLength) {
  // "안녕" in code page 949 (this test runs with NORVOSMS_ACP=949).
  const std::string cp949 = "\xBE\xC8\xB3\xE7";
  XmlRpcClient client(sandbox::Where().apiUrl.c_str());
  XmlRpcValue result;
  ASSERT_TRUE(client.execute("norvosms", OneString("<request>" + cp949 + "</request>"), result)) << client.lastError();
  std::string body = sandbox::LastBody();
  EXPECT_NE(body.find("\xEC\x95\x88\xEB\x85\x95"), std::string::npos) << body;
  EXPECT_EQ(body.find(cp949), std::string::npos);
  EXPECT_NE(sandbox::LastHead().find("Content-length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
}

TEST_F(XmlRpcClientTest, LongCallTextsGetLargerWorkBuffers) {
  std::string text(700000, 'a');
  XmlRpcClient client(sandbox::Where().apiUrl.c_str());
  XmlRpcValue result;
  ASSERT_TRUE(client.execute("norvosms", OneString("<request>" + text + "</request>"), result)) << client.lastError();
  EXPECT_NE(sandbox::LastBody().find(text), std::string::npos);
}

TEST_F(XmlRpcClientTest, CertificatesAreCheckedByDefault) {
  unsetenv("NORVOSMS_CA_FILE");
  {
    XmlRpcClient client(sandbox::Where().apiUrl.c_str());
    XmlRpcValue result;
    EXPECT_FALSE(client.execute("norvosms", OneString(kHostIpDocument), result));
    EXPECT_EQ(client.lastError(), "HttpSendRequest : Invalid certificate authority");
  }
  {
    XmlRpcClient client(sandbox::Where().apiUrl.c_str());
    client.setIgnoreUnknownAuthority(true);
    XmlRpcValue result;
    EXPECT_TRUE(client.execute("norvosms", OneString(kHostIpDocument), result)) << client.lastError();
  }
  setenv("NORVOSMS_INSECURE_TLS", "1", 1);
  sandbox::Plan("wrong-name");
  XmlRpcClient client(sandbox::Where().apiUrl.c_str());
  client.setIgnoreUnknownAuthority(true);
  XmlRpcValue result;
  EXPECT_TRUE(client.execute("norvosms", OneString(kHostIpDocument), result)) << client.lastError();
}

TEST_F(XmlRpcClientTest, UnreachableEndpoints) {
  struct {
    const char* url;
    const char* error;
  } cases[] = {
      {"https://no-such-host.invalid/api_app", "HttpSendRequest : Name ! resolved"},
      {"https://127.0.0.1:1/api_app", "HttpSendRequest : Failed to connect"},
      {"https:///api_app", "HttpSendRequest : Invalid URL"},
      {"ftp://127.0.0.1/", "No connection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    XmlRpcClient client(c.url);
    XmlRpcValue result;
    EXPECT_FALSE(client.execute("norvosms", OneString(kHostIpDocument), result));
    EXPECT_EQ(client.lastError(), c.error);
  }
}

int ExtraAnswersSent() {
  std::string report = sandbox::Control("GET", "/connections");
  auto at = report.find("extra-sent ");
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 11);
}

// A server that writes one answer more than asked on a kept connection, in the same write or
// later while the connection is idle: the next call gets its own answer on a fresh connection.
TEST_F(XmlRpcClientTest, AnAnswerNobodyAskedForIsNeverTakenByTheNextCall) {
  const std::string refused = "<response><code>E106</code></response>";
  XmlRpcClient client(sandbox::Where().apiUrl.c_str());
  XmlRpcValue own;
  ASSERT_TRUE(client.execute("norvosms", OneString(kHostIpDocument), own)) << client.lastError();
  const std::string ownAnswer = own.asString();
  int sent = 0;
  for (const char* plan : {"extra same E106", "extra next E106", "extra 50 E106"}) {
    SCOPED_TRACE(plan);
    sandbox::Plan(plan);
    XmlRpcValue result;
    bool atOnce = std::string(plan) == "extra same E106";
    // A surplus in the same read fails the call; one in a later read leaves the call its own answer.
    EXPECT_EQ(client.execute("norvosms", OneString(kHostIpDocument), result), !atOnce);
    if (atOnce) {
      EXPECT_EQ(client.lastError(),
                "InternetQueryDataAvailable : Answer not framed as HTTP (bytes past its length among others); refused");
    } else {
      EXPECT_EQ(result.asString(), refused);
    }
    ++sent;
    for (int i = 0; i < 500 && ExtraAnswersSent() < sent; ++i) sandbox::Control("GET", "/connections");
    ASSERT_EQ(ExtraAnswersSent(), sent);
    for (int i = 0; i < 3; ++i) {
      XmlRpcValue next;
      ASSERT_TRUE(client.execute("norvosms", OneString(kHostIpDocument), next)) << client.lastError();
      EXPECT_EQ(next.asString(), ownAnswer) << i;
    }
  }
  EXPECT_EQ(sandbox::RequestCount(), 13);
}

TEST_F(XmlRpcClientTest, SettingsThatCannotBeHonouredFailTheCallWithNothingSent) {
  for (const char* name : {"NORVOSMS_TIMEOUT", "NORVOSMS_MAX_ANSWER"}) {
    for (const char* value : {"2s", "0", "-1", "abc", "1e9", "99999999999999999999", "", " -1", "+2"}) {
      SCOPED_TRACE(std::string(name) + "=" + value);
      setenv(name, value, 1);
      XmlRpcClient client(sandbox::Where().apiUrl.c_str());
      XmlRpcValue result;
      EXPECT_FALSE(client.execute("norvosms", OneString(kHostIpDocument), result));
      EXPECT_EQ(client.lastError().rfind(std::string(name) + "=\"" + value + "\" cannot be honoured", 0), 0u)
          << client.lastError();
      unsetenv(name);
    }
  }
  EXPECT_EQ(sandbox::RequestCount(), 0);
}

TEST_F(XmlRpcClientTest, AnAnswerOverTheCapIsRefusedAsSuch) {
  setenv("NORVOSMS_MAX_ANSWER", "1048576", 1);
  for (const char* plan : {"huge 2", "huge-unannounced 2"}) {
    SCOPED_TRACE(plan);
    sandbox::Plan(plan);
    XmlRpcClient client(sandbox::Where().apiUrl.c_str());
    XmlRpcValue result;
    EXPECT_FALSE(client.execute("norvosms", OneString(kHostIpDocument), result));
    EXPECT_NE(client.lastError().find("Answer larger than NORVOSMS_MAX_ANSWER bytes; refused"), std::string::npos)
        << client.lastError();
  }
  unsetenv("NORVOSMS_MAX_ANSWER");
}

#ifndef _WIN32  // the Windows build trusts the system's store and reads no CA file
// The authorities' file's own faults are named as the file's, with nothing sent; a FIFO is not waited on.
TEST_F(XmlRpcClientTest, CaFileFaultsAreNamedAsTheFiles) {
  char folderTemplate[] = "/tmp/norvosms-ca-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::string folder = folderTemplate;
  const std::string garbage = folder + "/garbage.pem", empty = folder + "/empty.pem", fifo = folder + "/fifo.pem",
                    locked = folder + "/locked.pem";
  {
    std::ofstream(garbage) << "not a certificate\n";
    std::ofstream{empty};
    std::ifstream real(sandbox::Where().caFile);
    std::ofstream(locked) << real.rdbuf();
  }
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  chmod(locked.c_str(), 0);
  struct {
    std::string path;
    std::string fault;
  } cases[] = {
      {folder + "/missing.pem", "does not exist"},
      {folder, "is a folder, not a file of certificates"},
      {fifo, "is not a regular file"},
      {garbage, "holds no PEM certificate"},
      {empty, "holds no PEM certificate"},
      {locked, "cannot be read (access denied)"},
  };
  setenv("NORVOSMS_TIMEOUT", "5", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.path == locked && access(locked.c_str(), R_OK) == 0) continue;  // run as root: readable anyway
    setenv("NORVOSMS_CA_FILE", c.path.c_str(), 1);
    auto start = std::chrono::steady_clock::now();
    XmlRpcClient client(sandbox::Where().apiUrl.c_str());
    XmlRpcValue result;
    EXPECT_FALSE(client.execute("norvosms", OneString(kHostIpDocument), result));
    EXPECT_EQ(client.lastError(), "NORVOSMS_CA_FILE \"" + c.path + "\" " + c.fault);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  }
  unsetenv("NORVOSMS_TIMEOUT");
  EXPECT_EQ(sandbox::RequestCount(), 0);

  // A file found sound and then spoilt is read again: its fault is named, not the server's.
  const std::string changing = folder + "/changing.pem";
  {
    std::ifstream real(sandbox::Where().caFile);
    std::ofstream(changing) << real.rdbuf();
  }
  setenv("NORVOSMS_CA_FILE", changing.c_str(), 1);
  for (int round = 0; round < 2; ++round) {
    XmlRpcClient client(sandbox::Where().apiUrl.c_str());
    XmlRpcValue result;
    EXPECT_TRUE(client.execute("norvosms", OneString(kHostIpDocument), result)) << client.lastError();
  }
  std::ofstream(changing) << "not a certificate\n";
  {
    XmlRpcClient client(sandbox::Where().apiUrl.c_str());
    XmlRpcValue result;
    EXPECT_FALSE(client.execute("norvosms", OneString(kHostIpDocument), result));
    EXPECT_EQ(client.lastError(), "NORVOSMS_CA_FILE \"" + changing + "\" holds no PEM certificate");
  }
  EXPECT_EQ(sandbox::RequestCount(), 2);
  std::remove(changing.c_str());
  for (const auto& c : cases) std::remove(c.path.c_str());
  rmdir(folder.c_str());
}
#endif

TEST(XmlRpcClientUrl, SchemePortAndObjectPath) {
  struct {
    const char* url;
    int protocol;
    int port;
    const char* path;
  } cases[] = {
      {"HTTPS://host/api_app", 2, 443, "/api_app"},
      {"http://host:8080/x?y=1", 1, 8080, "/x?y=1"},
      {"https://host", 2, 443, ""},
      {"http://host:65535?x", 1, 65535, "?x"},
      {"ftp://host/", 0, 0, ""},
      // Refused, where the port wrapped at 65536 and the user part was taken for the host.
      {"hTtP://host:/x", 0, 80, ""},
      {"http://host:65617/", 0, 80, ""},
      {"https://host:100963/", 0, 443, ""},
      {"https://host:0/", 0, 443, ""},
      {"https://host:-1/", 0, 443, ""},
      {"https://user:pass@host/api_app", 0, 443, ""},
      {"https://[::1]:8443/api_app", 0, 443, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    XmlRpcClient client(c.url);
    EXPECT_EQ(client.urlProtocol(), c.protocol);
    EXPECT_EQ(client.urlPort(), c.port);
    EXPECT_EQ(client.urlObjectPath(), c.path);
  }
  XmlRpcClient rejected("ftp://host/");
  EXPECT_EQ(rejected.lastError(), "The URI must begin with \"https://\" || \"http://\".");
  XmlRpcClient withUser("https://user:pass@host/api_app");
  EXPECT_EQ(withUser.lastError(), "Invalid URL: it has a user part (user@host), which is refused");
}

}  // namespace
