// Built-in resources fetched by managed class and path, over the built-in resource table of the
// script-creation world (a mesh object for each primitive, among them "Cube.fbx").

#include "Runtime/Objects/ScriptCreation/BuiltinResourcesForScripts.h"

#include "Runtime/Mono/ManagedClassAccess.h"
#include "Runtime/Mono/ManagedExceptions.h"
#include "Runtime/Mono/MonoAccess.h"
#include "Runtime/Mono/Tests/Support/LogEntryRecorder.h"
#include "Runtime/Mono/Tests/Support/MonoRuntimeEnvironment.h"
#include "Runtime/Objects/ScriptCreation/Tests/ScriptCreationWorld.h"

#include <gtest/gtest.h>

#include <string>

using namespace scriptcreationtest;

namespace
{
class BuiltinResourcesForScriptsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RuntimeStarted());
        ASSERT_TRUE(PrepareScriptCreationRuntime());
        StartScriptCreationWorld();
        m_Started = true;
    }
    void TearDown() override
    {
        if (m_Started)
            StopScriptCreationWorld();
    }
    bool m_Started = false;
};

std::string MissingText(const char* name)
{
    return std::string("The resource ") + name + " could not be loaded from the resource file!";
}
} // namespace

TEST_F(BuiltinResourcesForScriptsTest, AnEmptyPathRaisesEvenForAValidClass)
{
    for (MonoClass* klass : {EngineClass("Mesh"), EngineClass("Material")})
    {
        ASSERT_NE(klass, nullptr);
        LogEntryRecorder log;
        try
        {
            GetBuiltinResourceForScript(TypeObjectOf(klass), EngineString());
            ADD_FAILURE() << "no exception was raised";
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            ASSERT_NE(thrown.exception, nullptr);
            MonoClass* exceptionClass = mono_object_get_class(thrown.exception);
            EXPECT_STREQ(mono_class_get_name(exceptionClass), "ArgumentException");
            EXPECT_STREQ(mono_class_get_namespace(exceptionClass), "System");
            ManagedExceptionInfo info;
            GetManagedExceptionInfo(thrown.exception, info);
            EXPECT_NE(std::string(info.message.c_str()).find("Invalid path"), std::string::npos)
                << info.message.c_str();
        }
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(BuiltinResourcesForScriptsTest, AResourceOfTheClassComesBackAsItsOneWrapper)
{
    Object* cube = BuiltinMesh("Cube.fbx");
    ASSERT_NE(cube, nullptr);
    LogEntryRecorder log;
    MonoObject* first = GetBuiltinResourceForScript(TypeObjectOf(EngineClass("Mesh")), EngineString("Cube.fbx"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetManagedObjectNativePointer(first), cube);
    EXPECT_EQ(mono_object_get_class(first), EngineClass("Mesh"));
    EXPECT_EQ(GetBuiltinResourceForScript(TypeObjectOf(EngineClass("Mesh")), EngineString("Cube.fbx")), first);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(BuiltinResourcesForScriptsTest, WhatIsNotFoundOrDoesNotFitGivesNull)
{
    struct Case
    {
        const char* what;
        MonoClass* klass;
        const char* path;
        // The built-in resources' own report, or null when nothing is logged.
        const char* reported;
    };
    const Case cases[] = {
        {"an unknown path", EngineClass("Mesh"), "Nope.fbx", "Nope.fbx"},
        {"a resource of another class", EngineClass("Material"), "Cube.fbx", "Cube.fbx"},
        {"a class the mesh is not of", CaseClass("CustomMesh"), "Cube.fbx", nullptr},
        // The resources are not asked for a class outside the engine's hierarchy.
        {"a plain class", CaseClass("Foo"), "Cube.fbx", nullptr},
        {"no class", nullptr, "Cube.fbx", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogEntryRecorder log;
        EXPECT_EQ(GetBuiltinResourceForScript(TypeObjectOf(c.klass), EngineString(c.path)), nullptr);
        if (c.reported == nullptr)
        {
            EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
            continue;
        }
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, MissingText(c.reported));
    }
}
