// The deadline and answer-cap settings: plain digits within their bounds, or a refusal that names the
// variable and the value; never a silent default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "xmlrpc/host_setting.h"
#include "xmlrpc/http_settings.h"

namespace {

class HttpSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    unsetenv("NORVOSMS_TIMEOUT");
    unsetenv("NORVOSMS_MAX_ANSWER");
  }
};

TEST_F(HttpSettingsTest, UnsetKeepsTheDefaultsAndBoundsAreAccepted) {
  HttpSettings settings;
  std::string problem;
  ASSERT_TRUE(ReadHttpSettings(settings, problem)) << problem;
  EXPECT_EQ(settings.timeoutSeconds, 60u);
  EXPECT_EQ(settings.maxAnswerBytes, 16ull * 1024 * 1024);

  const struct {
    const char* timeout;
    const char* maxAnswer;
    unsigned long seconds;
    unsigned long long bytes;
  } accepted[] = {
      {"1", "1024", 1, 1024},
      {"3600", "1073741824", 3600, 1073741824ull},
      {"0007", "000000002048", 7, 2048},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.timeout);
    setenv("NORVOSMS_TIMEOUT", c.timeout, 1);
    setenv("NORVOSMS_MAX_ANSWER", c.maxAnswer, 1);
    ASSERT_TRUE(ReadHttpSettings(settings, problem)) << problem;
    EXPECT_EQ(settings.timeoutSeconds, c.seconds);
    EXPECT_EQ(settings.maxAnswerBytes, c.bytes);
  }
}

TEST_F(HttpSettingsTest, EveryOtherValueIsRefusedByName) {
  const char* refused[] = {"2s",  "0",  "-1", "abc", "1e9",  "99999999999999999999", "",
                           " -1", "+2", "2 ", "１",  "0x10", "18446744073709551617"};
  for (const char* name : {"NORVOSMS_TIMEOUT", "NORVOSMS_MAX_ANSWER"}) {
    for (const char* value : refused) {
      SCOPED_TRACE(std::string(name) + "=" + value);
      Clear();
      setenv(name, value, 1);
      HttpSettings settings;
      settings.timeoutSeconds = 5;
      std::string problem;
      EXPECT_FALSE(ReadHttpSettings(settings, problem));
      EXPECT_EQ(problem.rfind(std::string(name) + "=\"" + value + "\" cannot be honoured", 0), 0u) << problem;
      EXPECT_EQ(settings.timeoutSeconds, 5u);  // nothing taken from a refused reading
    }
  }
  Clear();
  setenv("NORVOSMS_MAX_ANSWER", "1023", 1);
  HttpSettings settings;
  std::string problem;
  EXPECT_FALSE(ReadHttpSettings(settings, problem));
  EXPECT_EQ(problem,
            "NORVOSMS_MAX_ANSWER=\"1023\" cannot be honoured: plain decimal digits from 1024 to 1073741824 bytes "
            "expected");
  setenv("NORVOSMS_MAX_ANSWER", "1073741825", 1);
  EXPECT_FALSE(ReadHttpSettings(settings, problem));
  Clear();
  setenv("NORVOSMS_TIMEOUT", "3601", 1);
  EXPECT_FALSE(ReadHttpSettings(settings, problem));
  EXPECT_EQ(problem,
            "NORVOSMS_TIMEOUT=\"3601\" cannot be honoured: plain decimal digits from 1 to 3600 seconds expected");
}

TEST_F(HttpSettingsTest, RefusalShowsControlBytesEscapedAndLongValuesCut) {
  setenv("NORVOSMS_TIMEOUT", "1\x1b[2J\"", 1);
  HttpSettings settings;
  std::string problem;
  EXPECT_FALSE(ReadHttpSettings(settings, problem));
  EXPECT_EQ(problem.rfind("NORVOSMS_TIMEOUT=\"1\\x1B[2J\\x22\" cannot", 0), 0u) << problem;
  setenv("NORVOSMS_TIMEOUT", std::string(5000, '9').c_str(), 1);
  EXPECT_FALSE(ReadHttpSettings(settings, problem));
  EXPECT_LT(problem.size(), 200u);
  EXPECT_NE(problem.find("\"..."), std::string::npos);
}

}  // namespace

TEST(HostSetting, UserPartsPortsAndIpv6LiteralsAreRefused) {
  const struct {
    const char* setting;
    const char* problem;
  } cases[] = {
      {"127.0.0.1", ""},
      {"127.0.0.1:1", ""},
      {"sandbox.example:65535", ""},
      {"", ""},  // left to the transport
      {"user@host", "it has a user part (user@host), which is refused"},
      {"user:pass@host:443", "it has a user part (user@host), which is refused"},
      {"host:", "its port is empty"},
      {"host:0", "its port is not a number from 1 to 65535"},
      {"host:-1", "its port is not a number from 1 to 65535"},
      {"host:65536", "its port is not a number from 1 to 65535"},
      {"host:100963", "its port is not a number from 1 to 65535"},
      {"host:99999999999999999999999", "its port is not a number from 1 to 65535"},
      {"host: 80", "its port is not a number from 1 to 65535"},
      {"[::1]:8443", "it names an IPv6 literal, which is not supported"},
      {"::1", "it names an IPv6 literal, which is not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(HostSettingProblem(c.setting), c.problem);
  }
  EXPECT_EQ(UrlSettingProblem("https://host:8443/api_app?x=a@b"), "");
  EXPECT_EQ(UrlSettingProblem("https://user:pass@host/api_app"), "it has a user part (user@host), which is refused");
  EXPECT_EQ(UrlSettingProblem("https://host:100963"), "its port is not a number from 1 to 65535");
  EXPECT_EQ(UrlSettingProblem("https://host:443\\@evil/"), "");
}
