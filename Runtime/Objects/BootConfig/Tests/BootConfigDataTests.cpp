#include "Runtime/Objects/BootConfig/BootConfigData.h"

#include "Tests/Support/CountingAllocator.h"
#include "Tests/Support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// "key=v1,v2;other=;" for the whole store, in key order, so a case checks every key and value at once.
std::string Describe(const BootConfigData& config)
{
    std::string out;
    for (int i = 0; i < config.GetKeyCount(); ++i)
    {
        const char* name = config.GetKeyName(i);
        out += name;
        out += '=';
        for (int v = 0; v < config.GetValueCount(name); ++v)
        {
            if (v != 0)
                out += ',';
            out += config.GetValue(name, v);
        }
        out += ';';
    }
    return out;
}

struct TextCase
{
    const char* text;
    const char* expected;
};

TEST(BootConfigDataTests, ParseTextReadsKeysAndValues)
{
    const TextCase cases[] = {
        {"Alpha=one\nalpha=two", "Alpha=one,two;"},
        {"  key name \t=  \t value with space \t \n", "key name=value with space;"},
        {"a=1\nk=", "a=1;k=;"},
        {"a=1\nk", "a=1;k=;"},
        {"a=1\r\nb=2\r\n", "a=1;b=2;"},
        {"a=1\n\n\n   \t", "a=1;"},
        {"url=http://x/?a=b", "url=http://x/?a=b;"},
        {"=orphan", "=orphan;"},
        {"", ""},
        // A key alone on its line takes no value, and the next line is a key of its own.
        {"single-instance\nscripting-runtime-version=latest", "single-instance=;scripting-runtime-version=latest;"},
        {"k  \n  v=1", "k=;v=1;"},
    };
    for (const TextCase& c : cases)
    {
        BootConfigData config(kLabelBootstrap);
        config.ParseText(c.text, nullptr, 0);
        EXPECT_EQ(Describe(config), c.expected) << "text: " << c.text;
    }
}

TEST(BootConfigDataTests, EmptyValueDiffersFromNoValue)
{
    BootConfigData config(kLabelBootstrap);
    config.ParseText("k=\nj", nullptr, 0);
    EXPECT_EQ(config.GetValueCount("k"), 1);
    EXPECT_STREQ(config.GetValue("k"), "");
    EXPECT_TRUE(config.HasKey("j"));
    EXPECT_EQ(config.GetValueCount("j"), 0);
    EXPECT_EQ(config.GetValue("j"), nullptr);
}

struct ArgumentCase
{
    const char* text;
    std::vector<const char*> arguments;
    const char* expected;
};

TEST(BootConfigDataTests, ArgumentsMergeOverTheText)
{
    const ArgumentCase cases[] = {
        {"", {"-single-instance", "-screen-width", "640"}, "single-instance=;screen-width=640;"},
        {"", {"-offset", "-5"}, "offset=-5;"},
        {"", {"-a", "1", "-b", "-a", "2", "3"}, "a=2,3;b=;"},
        {"w=file\nk=kept", {"-w", "cli"}, "w=cli;k=kept;"},
        {"w=file", {"-W"}, "w=;"},
        {"", {"first", "second", "-opt", "x"}, "=first,second;opt=x;"},
        {"", {"--double", "-", "y"}, "-double=-,y;"},
        {"", {"-n", nullptr, "z"}, "n=z;"},
        {"", {nullptr}, "=;"},
        // The arguments are merged also after a text that ends in blanks and empty lines.
        {"a=1\r\n  \n\t", {"-b", "2"}, "a=1;b=2;"},
    };
    for (const ArgumentCase& c : cases)
    {
        BootConfigData config(kLabelBootstrap);
        config.ParseText(c.text, c.arguments.data(), int(c.arguments.size()));
        EXPECT_EQ(Describe(config), c.expected) << "text: " << c.text;
    }

    BootConfigData config(kLabelBootstrap);
    const char* arguments[] = {"-single-instance", "-screen-width", "640"};
    config.ParseArguments(arguments, 3);
    EXPECT_TRUE(config.HasKey("SINGLE-INSTANCE"));
    EXPECT_EQ(config.GetValueCount("single-instance"), 0);
    EXPECT_STREQ(config.GetValue("screen-width", 0), "640");
    EXPECT_FALSE(config.HasKey("screen"));
    EXPECT_FALSE(config.HasKey("screen-width-x"));
}

TEST(BootConfigDataTests, AppendSetAndLookups)
{
    BootConfigData config(kLabelBootstrap);
    config.Append(nullptr, "ignored");
    config.Set(nullptr, "ignored");
    EXPECT_EQ(config.GetKeyCount(), 0);

    config.Append("Key", "a");
    config.Append("KEY", "b");
    config.Append("key", nullptr);
    EXPECT_EQ(Describe(config), "Key=a,b;");
    const char* values[4] = {};
    EXPECT_EQ(config.GetValues("key", values, 1), 1);
    EXPECT_STREQ(values[0], "a");
    EXPECT_EQ(config.GetValues("key", values, 4), 2);
    EXPECT_STREQ(values[1], "b");
    EXPECT_EQ(config.GetValues("key", values, 0), 0);
    EXPECT_EQ(config.GetValues("absent", values, 4), 0);
    EXPECT_EQ(config.GetValue("key", 2), nullptr);
    EXPECT_EQ(config.GetValue("key", -1), nullptr);
    EXPECT_EQ(config.GetKeyName(1), nullptr);
    EXPECT_EQ(config.GetKeyName(-1), nullptr);
    EXPECT_EQ(config.GetValue(nullptr), nullptr);
    EXPECT_FALSE(config.HasKey(nullptr));

    // The replacement may be one of the values it replaces.
    config.Set("key", config.GetValue("key", 1));
    EXPECT_EQ(Describe(config), "Key=b;");
    config.Set("key", nullptr);
    EXPECT_EQ(Describe(config), "Key=;");

    // Explicit lengths copy only that many characters.
    config.Append("namextra", 4, "valuextra", 5);
    config.Set("other", 5, "", 0);
    config.Append("name", 4, nullptr, 7);
    EXPECT_EQ(Describe(config), "Key=;name=value;other=;");
    EXPECT_EQ(config.GetValueCount("other"), 1);

    config.Clear();
    EXPECT_EQ(config.GetKeyCount(), 0);
    EXPECT_FALSE(config.HasKey("key"));
}

TEST(BootConfigDataTests, RecordsAreFreedAndRefusedMemoryIsSurvived)
{
    CountingAllocator allocator;
    {
        BootConfigData config(allocator.Label());
        config.ParseText("a=1\nb=2\na=3", nullptr, 0);
        config.Set("a", "4");
        EXPECT_EQ(allocator.LiveBlocks(), 4u);
        // One block per record: the record and its text with the zero byte.
        config.Append("abcdefgh", "xyz");
        EXPECT_EQ(allocator.lastSize, 2 * sizeof(void*) + 3 + 1);

        allocator.refuse = true;
        config.Append("c", "5");
        config.Set("a", "6");
        allocator.refuse = false;
        EXPECT_FALSE(config.HasKey("c"));
        EXPECT_EQ(config.GetValueCount("a"), 0);
        config.Clear();
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
        config.Append("d", "7");
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST(BootConfigDataTests, InitReadsTheFileAndMergesTheArguments)
{
    ScratchDirectory scratch;
    const char* arguments[] = {"-screen-width", "640"};

    const std::string small = scratch.Join("boot.config");
    const std::string text = "player-connection-debug=1\nscreen-width=320\n";
    ASSERT_TRUE(WriteFileBytes(small, text.data(), text.size()));
    BootConfigData config(kLabelBootstrap);
    EXPECT_TRUE(config.Init(small.c_str(), arguments, 2));
    EXPECT_EQ(Describe(config), "player-connection-debug=1;screen-width=640;");

    // Past the stack buffer the file is read into a temporary block, with the same result.
    std::string large;
    for (int i = 0; large.size() < 4096; ++i)
        large += "key" + std::to_string(i) + " = value " + std::to_string(i) + "\r\n";
    const std::string largePath = scratch.Join("large.config");
    ASSERT_TRUE(WriteFileBytes(largePath, large.data(), large.size()));
    BootConfigData fromFile(kLabelBootstrap);
    BootConfigData fromText(kLabelBootstrap);
    EXPECT_TRUE(fromFile.Init(largePath.c_str(), arguments, 2));
    fromText.ParseText(large.c_str(), arguments, 2);
    EXPECT_GT(fromFile.GetKeyCount(), 200);
    EXPECT_EQ(Describe(fromFile), Describe(fromText));

    const std::string empty = scratch.Join("empty.config");
    ASSERT_TRUE(WriteFileBytes(empty, "", 0));
    BootConfigData emptyConfig(kLabelBootstrap);
    EXPECT_TRUE(emptyConfig.Init(empty.c_str(), arguments, 2));
    EXPECT_EQ(Describe(emptyConfig), "screen-width=640;");
}

TEST(BootConfigDataTests, InitFailures)
{
    ScratchDirectory scratch;
    const char* arguments[] = {"-single-instance"};

    // Without the file the command line still counts.
    BootConfigData missing(kLabelBootstrap);
    missing.Append("kept", "1");
    EXPECT_FALSE(missing.Init(scratch.Join("absent.config").c_str(), arguments, 1));
    EXPECT_EQ(Describe(missing), "kept=1;single-instance=;");

    // A file whose size cannot be found (a pipe, a folder) fails and changes nothing.
    const std::string fifo = scratch.Join("fifo.config");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "a=1\n", 4), 4);
    for (const std::string& path : {fifo, scratch.Path()})
    {
        BootConfigData config(kLabelBootstrap);
        config.Append("kept", "1");
        EXPECT_FALSE(config.Init(path.c_str(), arguments, 1)) << path;
        EXPECT_EQ(Describe(config), "kept=1;") << path;
    }
    close(writer);
}

TEST(BootConfigDataTests, WriteFileWritesOneLinePerValue)
{
    ScratchDirectory scratch;
    BootConfigData config(kLabelBootstrap);
    config.ParseText("alone\nmulti=a\nMULTI=b c\nempty=", nullptr, 0);
    const std::string path = scratch.Join("out.config");
    ASSERT_TRUE(config.WriteFile(path.c_str()));
    EXPECT_EQ(ReadFileBytes(path), "alone=\nmulti=a\nmulti=b c\nempty=\n");

    BootConfigData reread(kLabelBootstrap);
    EXPECT_TRUE(reread.Init(path.c_str(), nullptr, 0));
    EXPECT_EQ(Describe(reread), "alone=;multi=a,b c;empty=;");

    EXPECT_FALSE(config.WriteFile(scratch.Join("no/such/folder/out.config").c_str()));
    EXPECT_FALSE(config.WriteFile(scratch.Path().c_str()));
    // A device that refuses the bytes turns into a failure at the flush.
    if (access("/dev/full", W_OK) == 0)
    {
        EXPECT_FALSE(config.WriteFile("/dev/full"));
    }
}

TEST(BootConfigDataTests, GlobalFunctionsUseThePlayersInstance)
{
    const char* arguments[] = {"-scripting-runtime-version", "latest", "-single-instance"};
    BootConfig::ParseText("x=1", arguments, 3);
    EXPECT_TRUE(BootConfig::HasKey("Single-Instance"));
    EXPECT_STREQ(BootConfig::GetValue("scripting-runtime-version"), "latest");
    EXPECT_STREQ(GetGlobalBootConfig().GetValue("x"), "1");
    const char* more[] = {"-x", "2"};
    BootConfig::ParseArguments(more, 2);
    EXPECT_STREQ(BootConfig::GetValue("x", 0), "2");
    EXPECT_FALSE(BootConfig::Init("/nonexistent/boot.config", nullptr, 0));
    GetGlobalBootConfig().Clear();
    EXPECT_FALSE(BootConfig::HasKey("x"));
}
} // namespace
