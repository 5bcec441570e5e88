// Argument lists from the callee's side: a variadic call reading its list,
// skipping and recovering after bad words, lists built from data, inquiry
// answers and channel references.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

// What the example call below sets.
struct Settings {
  // Starts at -1 because the on/off parse stores 1 or 0, so an untouched field can be told from a
  // switch that was set to off.
  std::int16_t quiet = -1;
  float scale = 0;
  LdQuaternion rotation{};
  const void* callback = nullptr;
};

// A call built the way every Lx_ call with options is: quiet (enabled
// on/off), scale (a float), quatrotate (a quaternion), cbptr (a raw address).
int run_options(LX_Arg_List& list, Settings& s) {
  static const char* const caller = "Lx_Test_Option()";
  for (;;) {
    LdToken token = nullptr;
    // Lt_CMDEND in the first place gives LX_LIST_END here, so a call without options succeeds with
    // 0. A leading Lt_CMDSEP is passed over before the token comes back.
    const int step = LX_Next_Option(caller, list, &token);
    if (step == LX_LIST_END) return 0;
    if (step == LX_LIST_FAILED) return 1;
    int failed = 0;
    if (token == Lt_QUIET) {
      // This parser takes the list itself, since it reads two words (enabled, then on or off). The
      // other branches pull a single word with list.next() and pass that.
      failed = LX_Parse_Enabled_OnOff(caller, &s.quiet, token, list);
    } else if (token == Lt_SCALE) {
      failed = LX_Parse_Float(caller, list.next(), &s.scale, token);
    } else if (token == Lt_QUATROTATE) {
      failed = LX_Parse_Quaternion(caller, list.next(), &s.rotation, token);
    } else if (token == Lt_CBPTR) {
      // The list goes along with its word because an address is accepted or refused by where the
      // list came from: a list built from script data gets ERR_ADDRESS_FROM_DATA and the callback
      // stays null.
      failed = LX_Parse_Raw_Address(caller, list, list.next(), &s.callback, token);
    } else {
      // Non-zero means the skip ran into the end of the list, which fails the call. Zero means a
      // separator was found and consumed, so the loop must go straight to the next option:
      // LX_After_Values would look for a separator that is already gone.
      if (LX_ShowError_And_SkiptoNext(caller, token, list)) return 1;
      continue;
    }
    if (failed) return 1;
    // After an option's values only a separator or the end may follow. With Lt_SCALE, x, y the
    // parser takes x, and y is met here and reported as ERR_CMDSEP_EXPECTED. By then x is already
    // stored, since options take effect one by one and are not rolled back.
    const int after = LX_After_Values(caller, list, token);
    if (after == LX_LIST_END) return 0;
    if (after == LX_LIST_FAILED) return 1;
  }
}

// Lx_Test_Option has no parameter for its results, so they land here. The object outlives each
// test, which is why SetUp clears it and why a test that calls more than once clears it again
// where an old value could hide a failure.
Settings g_settings;

// The first word is a named parameter because va_start needs one to start from. No count is
// passed, so the caller has to close the words with Lt_CMDEND.
int Lx_Test_Option(LdToken token, ...) {
  va_list ap;
  va_start(ap, token);
  // The list puts the named token in front of the words still to be read from ap. It reads them on
  // demand, so run_options has to finish before va_end.
  LX_Arg_List list(token, ap);
  const int status = run_options(list, g_settings);
  va_end(ap);
  return status;
}

class ArgLists : public ::testing::Test {
 protected:
  void SetUp() override {
    LX_Init_Tokens();
    g_settings = {};
  }
};

// Only its address matters: the tests store and compare it but do not call it.
void callback_function() {}

// Mixes the two spellings of a word, first a token option with a text value, then a text option
// with a token value. The capture covers the whole test, so the last check shows that no call
// reported anything.
TEST_F(ArgLists, TokensAndKeywordTextsReadAlike) {
  rt_test::Capture capture;
  EXPECT_EQ(Lx_Test_Option(Lt_QUIET, Lt_ENABLED, "on", Lt_CMDEND), 0);
  EXPECT_EQ(g_settings.quiet, 1);
  // Without this reset the second check of quiet would pass on the value the first call left.
  g_settings = {};
  EXPECT_EQ(Lx_Test_Option("quiet", "enabled", Lt_ON, Lt_CMDEND), 0);
  EXPECT_EQ(g_settings.quiet, 1);
  float scale = 2.5f;
  LdQuaternion q{0, 0, 0.6, 0.8};
  // A leading and a doubled separator are accepted without a report. Values travel as addresses,
  // since a float passed through the ellipsis would be promoted to double while the list reads
  // pointers.
  EXPECT_EQ(Lx_Test_Option(Lt_CMDSEP, Lt_SCALE, &scale, Lt_CMDSEP, Lt_CMDSEP, Lt_QUATROTATE, &q, Lt_CMDSEP,
                           Lt_CBPTR, &callback_function, Lt_CMDEND),
            0);
  EXPECT_EQ(g_settings.scale, 2.5f);
  EXPECT_EQ(g_settings.rotation.w, 0.8);
  EXPECT_EQ(g_settings.callback, reinterpret_cast<const void*>(&callback_function));
  EXPECT_EQ(Lx_Test_Option(Lt_CMDEND), 0);
  EXPECT_TRUE(capture.all().empty());
}

TEST_F(ArgLists, AnUnknownTokenIsSkippedUnlessItIsLast) {
  float scale = 3.0f, value = 1.0f;
  {
    rt_test::Capture capture;
    // Lt_FOG is a real token that run_options has no branch for. Both values after it are skipped
    // up to the separator, then scale is parsed as usual, so the status is 0 although one report
    // was made.
    EXPECT_EQ(Lx_Test_Option(Lt_FOG, &value, &value, Lt_CMDSEP, Lt_SCALE, &scale, Lt_CMDEND), 0);
    EXPECT_EQ(capture.count("ERR_BAD_TOKEN2"), 1);
    EXPECT_EQ(g_settings.scale, 3.0f);
  }
  {
    rt_test::Capture capture;
    // The same unknown token in last place leaves no separator to recover at, so the call fails
    // even though scale was parsed before it.
    EXPECT_EQ(Lx_Test_Option(Lt_SCALE, &scale, Lt_CMDSEP, Lt_FOG, &value, Lt_CMDEND), 1);
    EXPECT_EQ(capture.count("ERR_BAD_TOKEN2"), 1);
  }
  {
    rt_test::Capture capture;  // a text that is no keyword ends the call
    // A text that matches no keyword gives ERR_BAD_TOKEN, whereas a genuine token in the wrong
    // place gives ERR_BAD_TOKEN2.
    EXPECT_EQ(Lx_Test_Option("scales", &scale, Lt_CMDEND), 1);
    EXPECT_EQ(capture.count("ERR_BAD_TOKEN"), 1);
  }
}

TEST_F(ArgLists, BadWordsAreReportedNeverFollowed) {
  float a = 1.0f, b = 2.0f;
  struct Case {
    const char* what;
    // A variadic argument list cannot be kept in a table, so each row holds a function that makes
    // the call. The lambdas capture nothing, which lets them convert to plain function pointers; a
    // and b reach them as parameters.
    int (*call)(float*, float*);
    const char* key;
  };
  const Case cases[] = {
      {"a value where a separator is due",
       [](float* x, float* y) { return Lx_Test_Option(Lt_SCALE, x, y, Lt_CMDEND); }, "ERR_CMDSEP_EXPECTED"},
      {"the list ends before the quaternion",
       [](float*, float*) { return Lx_Test_Option(Lt_QUATROTATE, Lt_CMDEND); }, "ERR_UNEXPECTED_END"},
      {"a separator where the quaternion is due",
       [](float*, float*) { return Lx_Test_Option(Lt_QUATROTATE, Lt_CMDSEP, Lt_CMDEND); }, "ERR_UNEXPECTED_END"},
      {"a token where the quaternion is due",
       [](float*, float*) { return Lx_Test_Option(Lt_QUATROTATE, Lt_ON, Lt_CMDEND); }, "ERR_BAD_PARAMS_PTR"},
      {"a token where an address is due",
       [](float*, float*) { return Lx_Test_Option(Lt_CBPTR, Lt_ON, Lt_CMDEND); }, "ERR_BAD_PARAMS_PTR"},
      {"a token where a number is due",
       [](float*, float*) { return Lx_Test_Option(Lt_SCALE, Lt_ON, Lt_CMDEND); }, "ERR_BAD_PARAMS_FLOATPTR"},
      {"the list ends where on/off is due",
       [](float*, float*) { return Lx_Test_Option(Lt_QUIET, Lt_CMDEND); }, "ERR_UNEXPECTED_END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt_test::Capture capture;
    // Cleared for each case so that the check on rotation.w speaks for this call alone.
    g_settings = {};
    EXPECT_EQ(c.call(&a, &b), 1);
    // One bad word must give one report, not a chain of them. ASSERT stops the test here because
    // the next lines index element 0.
    ASSERT_EQ(capture.all().size(), 1u);
    EXPECT_EQ(capture.all()[0].key, c.key);
    EXPECT_EQ(capture.all()[0].type, LX_RECOVERABLE);
    EXPECT_EQ(g_settings.rotation.w, 0.0);  // nothing read through a bad word
  }
  rt_test::Capture capture;
  // Repeats the first case to look at the wording of the report; its status was already checked in
  // the loop.
  Lx_Test_Option(Lt_SCALE, &a, &b, Lt_CMDEND);
  // The message names the stray word safely ("a value") and the token.
  EXPECT_NE(capture.all()[0].text.find("a value"), std::string::npos);
  EXPECT_NE(capture.all()[0].text.find("'scale'"), std::string::npos);
}

TEST_F(ArgLists, SkippingStopsAtTheNextSeparatorOrTheEnd) {
  float v = 0;
  rt_test::Capture capture;
  // Both addresses are skipped and the separator is consumed, so the next word read is Lt_SCALE.
  LX_Arg_List list{&v, &v, Lt_CMDSEP, Lt_SCALE, &v, Lt_CMDEND};
  EXPECT_EQ(LX_ShowError_And_SkiptoNext("t()", Lt_FOG, list), 0);
  EXPECT_EQ(list.next(), Lt_SCALE);
  // A token does not stop the skip: with no separator, &v and Lt_SCALE are both passed over until
  // Lt_CMDEND gives 1.
  LX_Arg_List rest{&v, Lt_SCALE, Lt_CMDEND};
  EXPECT_EQ(LX_ShowError_And_SkiptoNext("t()", Lt_FOG, rest), 1);
  // A built list reads the end marker for ever once it is exhausted.
  EXPECT_EQ(rest.next(), Lt_CMDEND);
  EXPECT_EQ(capture.count("ERR_BAD_TOKEN2"), 2);
}

TEST_F(ArgLists, EndChecks) {
  rt_test::Capture capture;
  float v = 0;
  LX_Arg_List ends{Lt_CMDEND};
  EXPECT_EQ(LX_Expect_End("t()", ends, Lt_SCALE), 0);
  // A separator does not count as the end, even with nothing after it.
  LX_Arg_List more{Lt_CMDSEP};
  EXPECT_EQ(LX_Expect_End("t()", more, Lt_SCALE), 1);
  // LX_Expect_End2 is given no token to name, and reports under a key of its own.
  LX_Arg_List value{&v};
  EXPECT_EQ(LX_Expect_End2("t()", value), 1);
  EXPECT_EQ(capture.count("ERR_CMDEND_EXPECTED"), 1);
  EXPECT_EQ(capture.count("ERR_CMDEND_EXPECTED2"), 1);
}

TEST_F(ArgLists, ExpectedTokens) {
  rt_test::Capture capture;
  EXPECT_EQ(LX_Check_Against_Expected_Token("t()", Lt_ENABLED, Lt_ENABLED), 0);
  EXPECT_EQ(LX_Check_Against_Expected_Token("t()", Lt_ENABLED, "enabled"), 0);
  EXPECT_EQ(LX_Check_Against_Expected_Token("t()", Lt_ENABLED, Lt_ON), 1);
  // The whole text has to match, so a shortened keyword is refused. It is reported as no keyword
  // at all (ERR_BAD_TOKEN), while Lt_ON above is a keyword but the wrong one (ERR_WRONG_TOKEN).
  EXPECT_EQ(LX_Check_Against_Expected_Token("t()", Lt_ENABLED, "enable"), 1);
  EXPECT_EQ(capture.count("ERR_WRONG_TOKEN"), 1);
  EXPECT_EQ(capture.count("ERR_BAD_TOKEN"), 1);
}

TEST_F(ArgLists, DataListsCarryNoAddresses) {
  LX_Data_Arg_List data;
  // No end word is added. The status 0 below shows that the list reads as ended once its words are
  // used up.
  data.text("quiet").text("enabled").text("on").separator().token(Lt_SCALE).number(4.0f);
  {
    rt_test::Capture capture;
    LX_Arg_List list = data.list();
    EXPECT_FALSE(list.compiled());
    Settings s;
    EXPECT_EQ(run_options(list, s), 0);
    EXPECT_EQ(s.quiet, 1);
    EXPECT_EQ(s.scale, 4.0f);
    EXPECT_TRUE(capture.all().empty());
  }
  {
    // Script data where an address is due: refused, whatever the data.
    LX_Data_Arg_List cb;
    cb.token(Lt_CBPTR).integer(0x401000);
    rt_test::Capture capture;
    LX_Arg_List list = cb.list();
    Settings s;
    EXPECT_EQ(run_options(list, s), 1);
    EXPECT_EQ(capture.count("ERR_ADDRESS_FROM_DATA"), 1);
    EXPECT_EQ(s.callback, nullptr);
  }
  {
    // A text where a quaternion is due reads only the list's own zeroed copy.
    LX_Data_Arg_List q;
    q.token(Lt_QUATROTATE).text("x");
    LX_Arg_List list = q.list();
    Settings s;
    // Set to 5 so that the 0.0 below can only come from the parse having written it.
    s.rotation.w = 5;
    EXPECT_EQ(run_options(list, s), 0);
    EXPECT_EQ(s.rotation.w, 0.0);
  }
  {
    // Something that is not a token cannot pose as one.
    static const char not_a_token[] = "scale";
    LX_Data_Arg_List t;
    // The letters are those of a real keyword, and text("quiet") above is accepted by its letters.
    // A word added with token() has to be the genuine token, so this one gives ERR_BAD_TOKEN.
    t.token(not_a_token);
    rt_test::Capture capture;
    LX_Arg_List list = t.list();
    Settings s;
    EXPECT_EQ(run_options(list, s), 1);
    EXPECT_EQ(capture.count("ERR_BAD_TOKEN"), 1);
  }
}

TEST_F(ArgLists, InquiryAnswers) {
  rt_test::Capture capture;
  float xyz[3] = {};
  // Four words for four calls: each call uses up one word, whether it is accepted or refused. The
  // separator and the end share ERR_UNEXPECTED_END, hence the count of 2.
  LX_Arg_List list{xyz, Lt_CMDSEP, Lt_FOG, Lt_CMDEND};
  EXPECT_EQ(LX_Get_Inquiry_Data_Ptr("t()", Lt_SCALE, list), xyz);
  EXPECT_EQ(LX_Get_Inquiry_Data_Ptr("t()", Lt_SCALE, list), nullptr);  // separator
  EXPECT_EQ(LX_Get_Inquiry_Data_Ptr("t()", Lt_SCALE, list), nullptr);  // a token: never written through
  EXPECT_EQ(LX_Get_Inquiry_Data_Ptr("t()", Lt_SCALE, list), nullptr);  // end
  EXPECT_EQ(capture.count("ERR_UNEXPECTED_END"), 2);
  EXPECT_EQ(capture.count("ERR_BAD_PARAMS_PTR"), 1);

  const LX_RGBA colour{0.1f, 0.2f, 0.3f, 1.0f};
  // The target has room for three floats, so r, g and b are copied and the alpha must stay out.
  LX_Retrieve_Color(xyz, &colour);
  EXPECT_EQ(xyz[2], 0.3f);
  const LdVector v{4, 5, 6};
  LX_Retrieve_Vector(xyz, &v);
  EXPECT_EQ(xyz[0], 4.0f);

  LdToken answer = nullptr;
  LX_Arg_List on{Lt_ENABLED, &answer};
  EXPECT_EQ(LX_Retrieve_Enabled_OnOff("t()", 1, Lt_QUIET, on), 0);
  EXPECT_EQ(answer, Lt_ON);
  LX_Arg_List off{Lt_FOG, &answer};  // wrong token: reported, the answer still comes
  EXPECT_EQ(LX_Retrieve_Enabled_OnOff("t()", 0, Lt_QUIET, off), 0);
  EXPECT_EQ(answer, Lt_OFF);
  LX_Arg_List cut{Lt_CMDEND};
  // The list ends before the answer's address, so there is nowhere to write and the call fails,
  // unlike the wrong token above.
  EXPECT_EQ(LX_Retrieve_Enabled_OnOff("t()", 0, Lt_QUIET, cut), 1);
  EXPECT_EQ(capture.count("ERR_WRONG_TOKEN"), 1);
}

TEST_F(ArgLists, ChannelReferences) {
  struct Case {
    const char* what;
    std::vector<const void*> words;
    bool data;
    const char* key;
  };
  int fake_node = 0;
  const Case cases[] = {
      {"a selector that is neither id nor name", {Lt_SCALE, "x"}, false, "ERR_WRONG_TOKEN_2"},
      {"an address that is no channel", {Lt_CHANNELID, &fake_node}, false, "ERR_BAD_CHANNELID"},
      {"a token where the channel is due", {Lt_CHANNELID, Lt_ON}, false, "ERR_BAD_PARAMS_PTR"},
      {"the end where the name is due", {Lt_CHANNELNAME, Lt_CMDEND}, false, "ERR_BAD_PARAMS_PTR"},
      {"the end where the selector is due", {Lt_CMDEND}, false, "ERR_BUG_CMDEND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt_test::Capture capture;
    // An initializer list cannot be made from a vector, so up to two words are picked by hand and
    // gaps are filled with Lt_CMDEND. The last row, with one word, becomes two end markers.
    LX_Arg_List list{c.words.size() > 0 ? c.words[0] : Lt_CMDEND, c.words.size() > 1 ? c.words[1] : Lt_CMDEND};
    EXPECT_EQ(LX_Parse_AnimChan_Pointers("t()", list), nullptr);
    ASSERT_EQ(capture.all().size(), 1u);
    EXPECT_EQ(capture.all()[0].key, c.key);
  }
  // A channel id from script data is refused before it is looked at.
  LX_Data_Arg_List data;
  data.token(Lt_CHANNELID).integer(1234);
  rt_test::Capture capture;
  LX_Arg_List list = data.list();
  EXPECT_EQ(LX_Parse_AnimChan_Pointers("t()", list), nullptr);
  EXPECT_EQ(capture.count("ERR_ADDRESS_FROM_DATA"), 1);
}

TEST_F(ArgLists, ChannelInquiriesWithoutAChannel) {
  rt_test::Capture capture;
  // Starts as a non-null address so that the null written by the inquiry can be seen.
  void* answer = &capture;
  Comm_Type* channels = nullptr;
  // Without Lt_AUTOCREATE a missing channel is no error: the status is 0 and the answer is null.
  LX_Arg_List list{Lt_QUATROTATE, &answer};
  EXPECT_EQ(LX_Parse_AnimChan_Inquire_Pointers("t()", list, Lt_GETCHANNELID, &channels, nullptr, Lt_CAMERA,
                                               nullptr),
            0);
  EXPECT_EQ(answer, nullptr);  // the owner has no channel of that type
  LX_Arg_List ends{Lt_QUATROTATE, Lt_CMDEND};
  EXPECT_EQ(LX_Parse_AnimChan_Inquire_Pointers("t()", ends, Lt_GETCHANNELNAME, &channels, nullptr, Lt_CAMERA,
                                               nullptr),
            1);
  // Lt_KFTCB is a controller type, not a channel type, so it gives ERR_BAD_TOKEN_LIST. The two
  // ERR_UNEXPECTED_END counted below come from the lists that stop at the answer and at the type.
  LX_Arg_List wrong{Lt_KFTCB, &answer};
  EXPECT_EQ(LX_Parse_AnimChan_Inquire_Pointers("t()", wrong, Lt_GETCHANNELID, &channels, nullptr, Lt_CAMERA,
                                               nullptr),
            1);
  LX_Arg_List cut{Lt_CMDEND};
  EXPECT_EQ(LX_Parse_AnimChan_Inquire_Pointers("t()", cut, Lt_GETCHANNELID, &channels, nullptr, Lt_CAMERA,
                                               nullptr),
            1);
  EXPECT_EQ(capture.count("ERR_UNEXPECTED_END"), 2);
  EXPECT_EQ(capture.count("ERR_BAD_TOKEN_LIST"), 1);
}

// With a scene: a channel made on inquiry is found again, by node and by name.
class ChannelsInAScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Lv_library_initialized = 0;
    Lx_Initialize(nullptr, nullptr);
  }
  // The flag is global and outlives the fixture, so it is put to 1 once Lx_Reset is done; SetUp
  // clears it again before the next Lx_Initialize.
  void TearDown() override {
    Lx_Reset();
    Lv_library_initialized = 1;
  }
};

TEST_F(ChannelsInAScene, MadeOnInquiryThenReferenced) {
  rt_test::Capture capture;
  Comm_Type* channels = nullptr;
  int owner = 0;
  Comm_Type* id = nullptr;
  // Lt_AUTOCREATE comes before the channel type and makes the inquiry create the channel it does
  // not find.
  LX_Arg_List make{Lt_AUTOCREATE, Lt_QUATROTATE, &id};
  ASSERT_EQ(LX_Parse_AnimChan_Inquire_Pointers("t()", make, Lt_GETCHANNELID, &channels, &owner, Lt_CAMERA,
                                               nullptr),
            0);
  ASSERT_NE(id, nullptr) << "the animation library makes channels on inquiry";
  // The new channel has become the head of the owner's list, written through &channels. The next
  // inquiry depends on that, as it has no Lt_AUTOCREATE and must find this node.
  EXPECT_EQ(channels, id);
  const char* name = nullptr;
  LX_Arg_List again{Lt_QUATROTATE, &name};
  EXPECT_EQ(LX_Parse_AnimChan_Inquire_Pointers("t()", again, Lt_GETCHANNELNAME, &channels, &owner, Lt_CAMERA,
                                               nullptr),
            0);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "quatrotate");

  LX_Arg_List by_id{Lt_CHANNELID, id};
  EXPECT_EQ(LX_Parse_AnimChan_Pointers("t()", by_id), id);
  // The name is the one the channel was given when it was made, the text of its type, and it leads
  // to the same node as the id.
  LX_Arg_List by_name{Lt_CHANNELNAME, "quatrotate"};
  EXPECT_EQ(LX_Parse_AnimChan_Pointers("t()", by_name), id);
  int not_a_channel = 0;
  LX_Arg_List fake{Lt_CHANNELID, &not_a_channel};
  EXPECT_EQ(LX_Parse_AnimChan_Pointers("t()", fake), nullptr);
  EXPECT_EQ(capture.count("ERR_BAD_CHANNELID"), 1);
  // The refused address accounts for the only report, so making and finding the channel were
  // silent.
  EXPECT_EQ(capture.all().size(), 1u);
}

}  // namespace
