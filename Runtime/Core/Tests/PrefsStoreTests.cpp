#include "Runtime/Core/Prefs/PrefsStore.h"

#include "Tests/Support/CoreLogCapture.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>

namespace
{
std::string Text(const EngineString& s)
{
    return std::string(s.data(), s.size());
}

bool ToolAvailable(const char* tool)
{
    std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

PrefsStore Load(const std::string& fileText, bool* loaded = nullptr)
{
    ScratchDirectory folder;
    std::string path = folder.Join("prefs");
    WriteFileBytes(path, fileText.data(), fileText.size());
    PrefsStore store;
    bool ok = store.LoadFromFile(EngineString(path.c_str()));
    if (loaded != nullptr)
        *loaded = ok;
    return store;
}
} // namespace

TEST(PrefsStore, GettersKeepToTheStoredTypeAndChangesSetDirty)
{
    PrefsStore store;
    EXPECT_FALSE(store.IsDirty());
    store.DeleteKey("missing");
    store.DeleteAll();
    EXPECT_FALSE(store.IsDirty()) << "deleting nothing is no change";

    store.SetFloat("f", 2.5f);
    EXPECT_TRUE(store.IsDirty());
    EXPECT_TRUE(store.HasKey("f"));
    EXPECT_EQ(store.GetInt("f", 7), 7);
    EXPECT_EQ(Text(store.GetString("f", "d")), "d");
    EXPECT_EQ(store.GetFloat("f", 0.0f), 2.5f);

    store.SetInt("f", -4);
    EXPECT_EQ(store.GetInt("f", 0), -4);
    EXPECT_EQ(store.GetFloat("f", 1.0f), 1.0f);
    store.SetString("s", "text");
    EXPECT_EQ(Text(store.GetString("s", "")), "text");
    store.DeleteKey("f");
    EXPECT_FALSE(store.HasKey("f"));
    store.DeleteAll();
    EXPECT_TRUE(store.GetEntries().empty());
    EXPECT_TRUE(store.IsDirty());
}

TEST(PrefsStore, WritesTheFileTextInKeyOrder)
{
    PrefsStore store;
    store.SetFloat("volume", 0.5f);
    store.SetString("name", "abc");
    store.SetInt("level", 3);
    store.SetInt("neg", -12);
    EXPECT_EQ(Text(store.WritePlayerPrefsXml()), "<velto_prefs version_major=\"1\" version_minor=\"1\">\n"
                                                 "\t<pref name=\"level\" type=\"int\">3</pref>\n"
                                                 "\t<pref name=\"name\" type=\"string\">YWJj</pref>\n"
                                                 "\t<pref name=\"neg\" type=\"int\">-12</pref>\n"
                                                 "\t<pref name=\"volume\" type=\"float\">0.5</pref>\n"
                                                 "</velto_prefs>");
    EXPECT_EQ(Text(PrefsStore().WritePlayerPrefsXml()),
              "<velto_prefs version_major=\"1\" version_minor=\"1\">\n</velto_prefs>");
}

TEST(PrefsStore, KeysWithMarkupAndControlBytesRoundTrip)
{
    const char keyBytes[] = "a<b&\t>\"'\x01\xC3\xA9&#x41;";
    EngineString key(keyBytes, sizeof(keyBytes) - 1);
    PrefsStore store;
    store.SetInt(key, 1);
    std::string text = Text(store.WritePlayerPrefsXml());
    EXPECT_NE(text.find("name=\"a&lt;b&amp;&#x09;&gt;&quot;&apos;&#x01;\xC3\xA9&amp;#x41;\""), std::string::npos)
        << text;

    ScratchDirectory folder;
    EngineString path(folder.Join("prefs").c_str());
    ASSERT_TRUE(store.SaveToFile(path));
    PrefsStore back;
    ASSERT_TRUE(back.LoadFromFile(path));
    ASSERT_EQ(back.GetEntries().size(), 1u);
    EXPECT_EQ(Text(back.GetEntries().begin()->first), std::string(keyBytes, sizeof(keyBytes) - 1));
}

TEST(PrefsStore, FloatsComeBackExactlyWhateverTheLocale)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = {{0.5f, "0.5"},           {0.1f, "0.1"},    {1.0000001f, "1.0000001"}, {1e6f, "1e+06"},
                          {1000001.0f, "1000001"}, {1e-7f, "1e-07"}, {-3.25f, "-3.25"},         {0.0f, "0"}};
    // A locale with a decimal comma must not change the text.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(FormatPrefsFloat(c.value)), c.text);
        EXPECT_EQ(ParsePrefsFloat(c.text), c.value) << c.text;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());

    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Text(FormatPrefsFloat(-infinity)), "-inf");
    EXPECT_EQ(ParsePrefsFloat("-inf"), -infinity);
    EXPECT_EQ(ParsePrefsFloat("inf"), infinity);
    EXPECT_TRUE(std::isnan(ParsePrefsFloat(FormatPrefsFloat(std::numeric_limits<float>::quiet_NaN()).c_str())));
}

TEST(PrefsStore, NumberParsersStopAtTheFirstForeignCharacter)
{
    struct FloatCase
    {
        const char* text;
        float expected;
    };
    const FloatCase floats[] = {{"+2.5x", 2.5f},  {"-.5", -0.5f},  {"abc", 0.0f}, {"3e", 3.0f},
                                {"2E+2", 200.0f}, {"1.5,7", 1.5f}, {"", 0.0f}};
    for (const FloatCase& c : floats)
        EXPECT_EQ(ParsePrefsFloat(c.text), c.expected) << c.text;

    struct IntCase
    {
        const char* text;
        int32_t expected;
    };
    const IntCase ints[] = {
        {"  42", 42}, {"-7x", -7}, {"+3", 3}, {"x1", 0}, {"99999999999", INT32_MAX}, {"-2147483648", INT32_MIN}};
    for (const IntCase& c : ints)
        EXPECT_EQ(ParsePrefsInt(c.text), c.expected) << c.text;
}

TEST(PrefsStore, Base64StopsAtPaddingOrAForeignCharacter)
{
    EXPECT_EQ(Text(Base64Encode("abc")), "YWJj");
    EXPECT_EQ(Text(Base64Encode("ab")), "YWI=");
    EXPECT_EQ(Text(Base64Encode("a")), "YQ==");
    EXPECT_EQ(Text(Base64Encode("")), "");
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {{"YWJj", "abc"}, {"YWI=YWJj", "ab"}, {"YW Jj", "a"}, {"YWJjY", "abc"}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(Text(Base64Decode(c.text, static_cast<uint32_t>(std::strlen(c.text)))), c.expected) << c.text;
}

TEST(PrefsStore, ReadingAcceptsOlderAndLooserFilesAndSkipsBadEntries)
{
    bool loaded = false;
    PrefsStore store = Load("<other>"
                            "<pref name=\"i\" type=\"INT\">5</pref>"
                            "<pref name=\"f\" type=\"Float\">1e+06</pref>"
                            "<pref name=\"raw\" type=\"string\">abc</pref>"
                            "<pref name=\"empty\" type=\"string\"></pref>"
                            "<pref type=\"int\">1</pref>"
                            "<pref name=\"notype\">1</pref>"
                            "<pref name=\"odd\" type=\"bool\">1</pref>"
                            "<pref name=\"noint\" type=\"int\"></pref>"
                            "<pref name=\"nofloat\" type=\"float\"/>"
                            "<other name=\"x\" type=\"int\">1</other>"
                            "</other>",
                            &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(store.GetInt("i", 0), 5);
    EXPECT_EQ(store.GetFloat("f", 0.0f), 1e6f);
    EXPECT_EQ(Text(store.GetString("raw", "")), "abc") << "no version attributes: strings are taken as they stand";
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(Text(store.GetString("empty", "d")), "");
    EXPECT_EQ(store.GetEntries().size(), 4u);
    EXPECT_FALSE(store.IsDirty());
}

TEST(PrefsStore, LoadingMergesAndFailuresLeaveTheStoreAsItWas)
{
    PrefsStore store = Load("<velto_prefs version_major=\"1\" version_minor=\"1\">"
                            "<pref name=\"a\" type=\"string\">YWJj</pref></velto_prefs>");
    EXPECT_EQ(Text(store.GetString("a", "")), "abc");

    ScratchDirectory folder;
    std::string corrupt = folder.Join("corrupt");
    WriteFileBytes(corrupt, "<velto_prefs><pref", 18);
    std::string noElement = folder.Join("none");
    WriteFileBytes(noElement, "<!-- c -->", 10);
    store.SetInt("b", 2);
    EXPECT_FALSE(store.LoadFromFile(EngineString(corrupt.c_str())));
    EXPECT_FALSE(store.LoadFromFile(EngineString(folder.Join("missing").c_str())));
    EXPECT_FALSE(store.LoadFromFile(EngineString(noElement.c_str())));
    EXPECT_EQ(store.GetEntries().size(), 2u);

    std::string other = folder.Join("other");
    const char text[] = "<velto_prefs version_major=\"1\" version_minor=\"1\"><pref name=\"b\" type=\"int\">9</pref>"
                        "</velto_prefs>";
    WriteFileBytes(other, text, sizeof(text) - 1);
    EXPECT_TRUE(store.LoadFromFile(EngineString(other.c_str())));
    EXPECT_EQ(store.GetInt("b", 0), 9) << "the file's entry replaces the one in memory";
    EXPECT_EQ(Text(store.GetString("a", "")), "abc");
}

TEST(PrefsStore, SavingReplacesTheFileWholeAndFailuresKeepTheOldOne)
{
    ScratchDirectory folder;
    EngineString path(folder.Join("prefs").c_str());
    PrefsStore store;
    store.SetInt("level", 3);
    store.SetString("name", "abc");
    store.SetFloat("volume", 0.5f);
    store.SetString("a<b&\t", "");
    ASSERT_TRUE(store.SaveToFile(path));
    EXPECT_EQ(ReadFileBytes(path.c_str()), Text(store.WritePlayerPrefsXml()));
    struct stat info;
    EXPECT_NE(::stat((folder.Join("prefs.tmp")).c_str(), &info), 0) << "the temporary file is renamed away";

    if (ToolAvailable("xmllint"))
    {
        EXPECT_EQ(std::system(("xmllint --noout '" + std::string(path.c_str()) + "'").c_str()), 0);
    }
    if (ToolAvailable("python3"))
    {
        std::string script = "import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                             "d = {p.get('name'): (p.get('type'), p.text or '') for p in r}; "
                             "sys.exit(0 if d == {'level': ('int', '3'), 'name': ('string', 'YWJj'), "
                             "'volume': ('float', '0.5'), 'a<b&\\t': ('string', '')} else 1)";
        EXPECT_EQ(std::system(("python3 -c \"" + script + "\" '" + std::string(path.c_str()) + "'").c_str()), 0);
    }

    PrefsStore back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(Text(back.GetString("a<b&\t", "d")), "") << "an empty string survives the round trip";
    EXPECT_EQ(back.GetFloat("volume", 0.0f), 0.5f);

    // A folder where the file should go: nothing is written, the error names the path.
    std::string blocked = folder.Join("blocked");
    ::mkdir(blocked.c_str(), 0700);
    ::mkdir((blocked + "/prefs.tmp").c_str(), 0700);
    WriteFileBytes(blocked + "/prefs", "old", 3);
    CoreLogCapture log;
    EXPECT_FALSE(store.SaveToFile(EngineString((blocked + "/prefs").c_str())));
    EXPECT_TRUE(log.Contains(blocked + "/prefs"));
    EXPECT_EQ(ReadFileBytes(blocked + "/prefs"), "old");
    EXPECT_TRUE(store.IsDirty());
}
