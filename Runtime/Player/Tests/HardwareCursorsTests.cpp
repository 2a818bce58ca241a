#include "Runtime/Player/HardwareCursors.h"

#include "Runtime/Core/Memory/AllocationManager.h"
#include "Runtime/Core/Memory/MemoryAllocator.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Platform/Linux/Window/SDLCursor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace
{
// Stands in for SDL's cursor calls: surfaces are real (they are plain memory), cursors are tokens.
struct FakeSDL
{
    struct MadeCursor
    {
        int width, height, hotspotX, hotspotY;
        const void* pixels;
        bool pixelsInTempAllocator;
        // First byte of the top and bottom rows as SDL saw them.
        uint8_t top, bottom;
    };
    std::vector<MadeCursor> made;
    std::vector<SDL_Cursor*> freed;
    std::vector<SDL_Cursor*> set;
    std::vector<int> shows;
    int surfacesMade = 0;
    int surfacesFreed = 0;
    SDL_Cursor* platformCursor = reinterpret_cast<SDL_Cursor*>(0x100);
    // Cursors are numbered from 1: token i is made[i - 1].
    static SDL_Cursor* Token(size_t index) { return reinterpret_cast<SDL_Cursor*>(uintptr_t(index + 1) * 16); }
};
FakeSDL* s_Fake = nullptr;

SDL_Surface* FakeCreateSurface(void* pixels, int width, int height, int depth, int pitch, Uint32 r, Uint32 g, Uint32 b,
                               Uint32 a)
{
    ++s_Fake->surfacesMade;
    return SDL_CreateRGBSurfaceFrom(pixels, width, height, depth, pitch, r, g, b, a);
}
void FakeFreeSurface(SDL_Surface* surface)
{
    ++s_Fake->surfacesFreed;
    SDL_FreeSurface(surface);
}
SDL_Cursor* FakeCreateCursor(SDL_Surface* surface, int x, int y)
{
    const uint8_t* pixels = static_cast<const uint8_t*>(surface->pixels);
    MemoryAllocator* temp = GetAllocationManager().GetAllocator(kLabelTempAlloc);
    s_Fake->made.push_back({surface->w, surface->h, x, y, pixels, temp != nullptr && temp->Contains(pixels), pixels[0],
                            pixels[size_t(surface->h - 1) * size_t(surface->pitch)]});
    return FakeSDL::Token(s_Fake->made.size() - 1);
}
void FakeSetCursor(SDL_Cursor* cursor)
{
    s_Fake->set.push_back(cursor);
}
SDL_Cursor* FakeGetCursor()
{
    return s_Fake->platformCursor;
}
void FakeFreeCursor(SDL_Cursor* cursor)
{
    s_Fake->freed.push_back(cursor);
}
int FakeShowCursor(int toggle)
{
    s_Fake->shows.push_back(toggle);
    return 0;
}

// Textures of a given size; row r of the texture's own (bottom-up) order is filled with the value r.
class FakeTextures : public ICursorTextureAccess
{
public:
    std::map<int32_t, int32_t> sizes; // instance id -> width and height
    uint32_t GetTextureID(Object& texture) override { return uint32_t(texture.GetInstanceID()) + 1000; }
    int32_t GetDataWidth(Object& texture) override { return sizes[texture.GetInstanceID()]; }
    int32_t GetDataHeight(Object& texture) override { return sizes[texture.GetInstanceID()]; }
    bool ExtractRGBA32(Object&, uint8_t* pixels, int32_t, int32_t height, int32_t stride) override
    {
        for (int32_t row = 0; row < height; ++row)
            std::memset(pixels + size_t(row) * size_t(stride), row, size_t(stride));
        return true;
    }
};

class HardwareCursorTest : public objecttest::ObjectSystemTest
{
protected:
    void SetUp() override
    {
        ObjectSystemTest::SetUp();
        s_Fake = &m_Fake;
        m_Saved = SetSDLCursorFunctions({&FakeCreateSurface, &FakeFreeSurface, &FakeCreateCursor, &FakeSetCursor,
                                         &FakeGetCursor, &FakeFreeCursor, &FakeShowCursor});
        InterfaceSlot<ICursorTextureAccess>::Set(&m_Textures);
    }
    void TearDown() override
    {
        ShutdownHardwareCursors();
        InterfaceSlot<ICursorTextureAccess>::Set(nullptr);
        SetSDLCursorFunctions(m_Saved);
        s_Fake = nullptr;
        ObjectSystemTest::TearDown();
    }
    Object* Texture(int32_t size)
    {
        Object* texture = ProduceComponent();
        m_Textures.sizes[texture->GetInstanceID()] = size;
        return texture;
    }

    FakeSDL m_Fake;
    FakeTextures m_Textures;
    SDLCursorFunctions m_Saved{};
};
} // namespace

TEST_F(HardwareCursorTest, ACachedCursorIsReusedUntilTheHotspotMoves)
{
    Object* texture = Texture(4);
    SetCursorFromTexture(texture, Vector2f(1.0f, 2.0f), kCursorModeAuto);
    SetCursorFromTexture(texture, Vector2f(1.0f, 2.0f), kCursorModeAuto);
    ASSERT_EQ(m_Fake.made.size(), 1u);
    EXPECT_EQ(m_Fake.set, (std::vector<SDL_Cursor*>{FakeSDL::Token(0), FakeSDL::Token(0)}));
    EXPECT_EQ(GetCursorHandle(), FakeSDL::Token(0));

    struct Case
    {
        float dx;
        size_t cursorsAfter;
    };
    for (Case c : {Case{1e-7f, 1}, Case{0.5f, 2}})
    {
        SetCursorFromTexture(texture, Vector2f(1.0f + c.dx, 2.0f), kCursorModeAuto);
        EXPECT_EQ(m_Fake.made.size(), c.cursorsAfter) << c.dx;
    }
    // The replaced cursor is freed, once the new one is the platform's pointer.
    EXPECT_EQ(m_Fake.set.back(), FakeSDL::Token(1));
    EXPECT_EQ(m_Fake.freed, std::vector<SDL_Cursor*>{FakeSDL::Token(0)});
    EXPECT_EQ(m_Fake.made[1].hotspotX, 1);
    EXPECT_FLOAT_EQ(GetCursorHotspot().x, 1.5f);
    // Every surface made over the scratch pixels is gone again.
    EXPECT_EQ(m_Fake.surfacesFreed, m_Fake.surfacesMade);
}

TEST_F(HardwareCursorTest, SoftwareModeHidesThePointerAndAHardwareCallRebuilds)
{
    Object* texture = Texture(4);
    SetCursorFromTexture(texture, Vector2f(0.0f, 0.0f), kCursorModeForceSoftware);
    EXPECT_EQ(m_Fake.shows, std::vector<int>{SDL_DISABLE});
    EXPECT_EQ(GetCursorTexture(), texture);
    EXPECT_EQ(GetCursorHandle(), nullptr);
    EXPECT_TRUE(m_Fake.made.empty());

    SetCursorFromTexture(texture, Vector2f(0.0f, 0.0f), kCursorModeAuto);
    EXPECT_EQ(m_Fake.made.size(), 1u);
    EXPECT_EQ(GetCursorHandle(), FakeSDL::Token(0));
    EXPECT_EQ(GetCursorTexture(), nullptr);
}

TEST_F(HardwareCursorTest, ASoftwareCursorWhoseTextureWentIsBuiltAgain)
{
    Object* texture = Texture(4);
    const InstanceID id = texture->GetInstanceID();
    SetCursorFromTexture(texture, Vector2f(0.0f, 0.0f), kCursorModeForceSoftware);
    DeleteObjectIgnoringStore(texture);
    EXPECT_EQ(GetCursorTexture(), nullptr);
    // A new object under a new id; the cached entry of the old one no longer fits.
    Object* replacement = Texture(4);
    SetCursorFromTexture(replacement, Vector2f(0.0f, 0.0f), kCursorModeForceSoftware);
    EXPECT_EQ(GetCursorTexture(), replacement);
    EXPECT_NE(replacement->GetInstanceID(), id);
}

TEST_F(HardwareCursorTest, ANullTextureAppliesTheDefaultAndLeavesTheCache)
{
    Object* defaultTexture = Texture(2);
    SetDefaultCursor(defaultTexture, Vector2f(1.0f, 1.0f));
    ASSERT_EQ(m_Fake.made.size(), 1u);
    Object* texture = Texture(4);
    SetCursorFromTexture(texture, Vector2f(3.0f, 3.0f), kCursorModeAuto);

    SetCursorFromTexture(nullptr, Vector2f(9.0f, 9.0f), kCursorModeAuto);
    EXPECT_EQ(GetCursorHandle(), FakeSDL::Token(0));
    EXPECT_EQ(GetCursorHotspot().x, 1.0f);
    EXPECT_EQ(m_Fake.set.back(), FakeSDL::Token(0));
    SetCursorFromTexture(texture, Vector2f(3.0f, 3.0f), kCursorModeAuto);
    EXPECT_EQ(m_Fake.made.size(), 2u);
    EXPECT_TRUE(m_Fake.freed.empty());
}

TEST_F(HardwareCursorTest, SmallImagesUseTheStackAndLargerOnesTemporaryMemoryRowsFlipped)
{
    struct Case
    {
        int32_t size;
        bool inTempAllocator;
    };
    for (Case c : {Case{20, false}, Case{32, true}})
    {
        SetCursorFromTexture(Texture(c.size), Vector2f(0.0f, 0.0f), kCursorModeAuto);
        const FakeSDL::MadeCursor& made = m_Fake.made.back();
        EXPECT_EQ(made.width, c.size);
        EXPECT_EQ(made.pixelsInTempAllocator, c.inTempAllocator) << c.size;
        // The texture's last row is the image's top row.
        EXPECT_EQ(made.top, uint8_t(c.size - 1)) << c.size;
        EXPECT_EQ(made.bottom, 0) << c.size;
    }
}

TEST_F(HardwareCursorTest, ShutdownFreesWhatWasBuiltHereButNotThePlatformPointer)
{
    SetDefaultCursor(nullptr, Vector2f(5.0f, 5.0f));
    EXPECT_EQ(GetCursorHandle(), m_Fake.platformCursor);
    EXPECT_EQ(GetCursorHotspot().x, 0.0f);
    SetCursorFromTexture(Texture(4), Vector2f(0.0f, 0.0f), kCursorModeAuto);
    SetCursorFromTexture(Texture(4), Vector2f(0.0f, 0.0f), kCursorModeForceSoftware);
    ShutdownHardwareCursors();
    EXPECT_EQ(m_Fake.freed, std::vector<SDL_Cursor*>{FakeSDL::Token(0)});

    // A fresh manager afterwards, whose built default is freed at the next shutdown.
    SetDefaultCursor(Texture(2), Vector2f(0.0f, 0.0f));
    ShutdownHardwareCursors();
    EXPECT_EQ(m_Fake.freed, (std::vector<SDL_Cursor*>{FakeSDL::Token(0), FakeSDL::Token(1)}));
}

TEST_F(HardwareCursorTest, WithoutTextureAccessNoHardwareCursorIsMade)
{
    InterfaceSlot<ICursorTextureAccess>::Set(nullptr);
    SetCursorFromTexture(ProduceComponent(), Vector2f(0.0f, 0.0f), kCursorModeAuto);
    EXPECT_TRUE(m_Fake.made.empty());
    EXPECT_EQ(GetCursorHandle(), nullptr);
}

TEST_F(HardwareCursorTest, UnderAnXServerTheImageBecomesARealCursor)
{
    const char* display = std::getenv("VELTO_TEST_DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "VELTO_TEST_DISPLAY names no X server (scripts/test.sh starts Xvfb and sets it)";
    ::setenv("DISPLAY", display, 1);
    SetSDLCursorFunctions(SDLCursorFunctions{});
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SetCursorFromTexture(Texture(32), Vector2f(4.0f, 4.0f), kCursorModeAuto);
    SDL_Cursor* cursor = GetCursorHandle();
    EXPECT_NE(cursor, nullptr) << SDL_GetError();
    EXPECT_EQ(SDL_GetCursor(), cursor);
    ShutdownHardwareCursors();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
