#include "Runtime/Platform/Linux/System/WebCam/V4L2Sources.h"
#include "Runtime/Platform/Linux/System/WebCam/WebCamTexture.h"

#include "Runtime/Core/Registries/InterfaceSlot.h"
#include "Runtime/Graphics/Texture/TexturesSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ObjectsSetup.h"
#include "Runtime/Objects/Registration/CoreClassTable.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <linux/videodev2.h>
#include <map>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace
{
struct FakeFrame
{
    uint32_t index;
    uint32_t sequence;
    uint32_t bytesUsed; // 0: the whole frame
};

// One fake capture node: its capabilities, the formats it takes and its driver buffers.
struct FakeNode
{
    std::string card = "Cam";
    uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    bool queryFails = false;
    bool supportsYUYV = true;
    uint32_t width = 640, height = 480;
    uint32_t pixelFormat = V4L2_PIX_FMT_YUYV;
    uint32_t strideExtra = 0;
    // When set, the driver answers this size whatever was asked.
    uint32_t forcedWidth = 0, forcedHeight = 0;
    uint32_t grantedBuffers = 8;
    uint32_t bufferSlack = 64; // buffers are longer than a frame, as drivers' often are
    std::vector<std::vector<uint8_t>> memory;
    std::deque<FakeFrame> frames;
    std::vector<uint32_t> queued;
    bool streaming = false;
    int streamOnCalls = 0;
    v4l2_fract timePerFrame{0, 0};
    int opens = 0;

    uint32_t Bpp() const { return pixelFormat == V4L2_PIX_FMT_YUYV ? 2 : 4; }
    uint32_t Stride() const { return width * Bpp() + strideExtra; }
    uint32_t BufferLength() const { return Stride() * height + bufferSlack; }
};

std::map<std::string, FakeNode> g_Nodes;
// Descriptors start at 0, so the first node the scan opens gets descriptor 0, a valid one.
constexpr int kFirstFd = 0;
std::vector<std::string> g_OpenPaths; // fd - kFirstFd -> path

FakeNode* NodeOf(int fd)
{
    size_t i = size_t(fd - kFirstFd);
    return fd >= kFirstFd && i < g_OpenPaths.size() ? &g_Nodes[g_OpenPaths[i]] : nullptr;
}

int FakeStat(const char* path)
{
    return g_Nodes.count(path) != 0 ? 0 : -1;
}

int FakeOpen(const char* path, int)
{
    if (g_Nodes.count(path) == 0)
        return -1;
    ++g_Nodes[path].opens;
    g_OpenPaths.push_back(path);
    return kFirstFd + int(g_OpenPaths.size()) - 1;
}

int FakeClose(int)
{
    return 0;
}

int Fail(int error)
{
    errno = error;
    return -1;
}

int FakeIoctl(int fd, unsigned long request, void* argument)
{
    FakeNode* node = NodeOf(fd);
    if (node == nullptr)
        return Fail(EBADF);
    switch (request)
    {
    case VIDIOC_QUERYCAP:
    {
        if (node->queryFails)
            return Fail(EIO);
        auto* c = static_cast<v4l2_capability*>(argument);
        std::strncpy(reinterpret_cast<char*>(c->card), node->card.c_str(), sizeof(c->card) - 1);
        c->capabilities = node->capabilities;
        return 0;
    }
    case VIDIOC_G_FMT:
    {
        auto* f = static_cast<v4l2_format*>(argument);
        f->fmt.pix.width = node->width;
        f->fmt.pix.height = node->height;
        f->fmt.pix.pixelformat = node->pixelFormat;
        f->fmt.pix.bytesperline = node->Stride();
        f->fmt.pix.sizeimage = node->Stride() * node->height;
        return 0;
    }
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT:
    {
        auto* f = static_cast<v4l2_format*>(argument);
        uint32_t code = f->fmt.pix.pixelformat;
        if (code != V4L2_PIX_FMT_RGB32 && !(code == V4L2_PIX_FMT_YUYV && node->supportsYUYV))
            return Fail(EINVAL);
        if (request == VIDIOC_S_FMT)
        {
            node->pixelFormat = code;
            node->width = node->forcedWidth != 0 ? node->forcedWidth : f->fmt.pix.width;
            node->height = node->forcedHeight != 0 ? node->forcedHeight : f->fmt.pix.height;
        }
        return 0;
    }
    case VIDIOC_G_PARM:
        return 0;
    case VIDIOC_S_PARM:
        node->timePerFrame = static_cast<v4l2_streamparm*>(argument)->parm.capture.timeperframe;
        return 0;
    case VIDIOC_REQBUFS:
    {
        auto* r = static_cast<v4l2_requestbuffers*>(argument);
        r->count = node->grantedBuffers;
        node->memory.assign(node->grantedBuffers, std::vector<uint8_t>(node->BufferLength(), 0));
        return 0;
    }
    case VIDIOC_QUERYBUF:
    {
        auto* b = static_cast<v4l2_buffer*>(argument);
        if (b->index >= node->memory.size())
            return Fail(EINVAL);
        b->length = uint32_t(node->memory[b->index].size());
        b->m.offset = b->index * 0x10000u;
        return 0;
    }
    case VIDIOC_QBUF:
        node->queued.push_back(static_cast<v4l2_buffer*>(argument)->index);
        return 0;
    case VIDIOC_DQBUF:
    {
        if (node->frames.empty())
            return Fail(EAGAIN);
        FakeFrame frame = node->frames.front();
        node->frames.pop_front();
        auto* b = static_cast<v4l2_buffer*>(argument);
        b->index = frame.index;
        b->sequence = frame.sequence;
        b->bytesused = frame.bytesUsed != 0 ? frame.bytesUsed : node->Stride() * node->height;
        return 0;
    }
    case VIDIOC_STREAMON:
        ++node->streamOnCalls;
        node->streaming = true;
        return 0;
    case VIDIOC_STREAMOFF:
        node->streaming = false;
        return 0;
    default:
        return Fail(ENOTTY);
    }
}

void* FakeMmap(size_t length, int fd, off_t offset)
{
    FakeNode* node = NodeOf(fd);
    size_t index = size_t(offset) / 0x10000u;
    if (node == nullptr || index >= node->memory.size() || length > node->memory[index].size())
        return MAP_FAILED;
    return node->memory[index].data();
}

int FakeMunmap(void*, size_t)
{
    return 0;
}

class WebCamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Nodes.clear();
        g_OpenPaths.clear();
        ClearWebCamDeviceTable();
        V4L2Sources sources;
        sources.stat = &FakeStat;
        sources.open = &FakeOpen;
        sources.close = &FakeClose;
        sources.ioctl = &FakeIoctl;
        sources.mmap = &FakeMmap;
        sources.munmap = &FakeMunmap;
        m_Previous = SetV4L2Sources(sources);
    }
    void TearDown() override
    {
        m_Texture.Stop(); // unmaps through the fake while it is installed
        SetV4L2Sources(m_Previous);
        ClearWebCamDeviceTable();
    }

    // One camera at /dev/video0, listed and opened by its name.
    FakeNode& OneCamera()
    {
        g_Nodes["/dev/video0"].card = "Cam";
        std::vector<WebCamDevice> list;
        GetWebCamDeviceList(list, true);
        m_Texture.SetDeviceName(EngineString("Cam"));
        return g_Nodes["/dev/video0"];
    }

    V4L2Sources m_Previous;
    WebCamTexture m_Texture{kLabelBaseObject, kCreateDefault};
};

std::vector<std::string> Names(const std::vector<WebCamDevice>& list)
{
    std::vector<std::string> names;
    for (const WebCamDevice& d : list)
        names.push_back(d.name.c_str());
    return names;
}
} // namespace

TEST_F(WebCamTest, ScanListsCapturingNodesUpToTheFirstGap)
{
    g_Nodes["/dev/video0"].card = "N";
    g_Nodes["/dev/video1"].capabilities = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
    g_Nodes["/dev/video2"].card = "N";
    g_Nodes["/dev/video3"].queryFails = true;
    g_Nodes["/dev/video5"].card = "Hidden"; // after the gap at 4
    CoreLogCapture capture;
    std::vector<WebCamDevice> list;
    GetWebCamDeviceList(list, true);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"N", "N 1"}));
    EXPECT_EQ(list[1].flags, 1);
    EXPECT_TRUE(capture.Contains("Camera 0: N (/dev/video0)"));
    EXPECT_TRUE(capture.Contains("Camera 2: N (/dev/video2)"));
    EXPECT_EQ(capture.Count("Camera "), 2u);
    EXPECT_EQ(capture.Count("Error querying /dev/video3: "), 1u);

    // The suffixed name matches no card name, so it opens nothing.
    WebCamTexture second(kLabelBaseObject, kCreateDefault);
    second.SetDeviceName(EngineString("N 1"));
    second.Play();
    EXPECT_FALSE(second.IsDeviceReady());
    EXPECT_EQ(second.GetCaptureDevice(), nullptr);
}

TEST_F(WebCamTest, ThreeEqualNamesGetGrowingSuffixesAndNodeZeroIsNeeded)
{
    for (const char* path : {"/dev/video0", "/dev/video1", "/dev/video2"})
        g_Nodes[path].card = "C";
    std::vector<WebCamDevice> list;
    GetWebCamDeviceList(list, true);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"C", "C 1", "C 1 2"}));

    g_Nodes.erase("/dev/video0");
    ClearWebCamDeviceTable();
    GetWebCamDeviceList(list, true);
    EXPECT_TRUE(list.empty());
}

TEST_F(WebCamTest, PlayBeforeAnyListStaysClosed)
{
    g_Nodes["/dev/video0"].card = "Cam";
    m_Texture.SetDeviceName(EngineString("Cam"));
    m_Texture.Play();
    EXPECT_FALSE(m_Texture.IsDeviceReady());
    EXPECT_FALSE(m_Texture.IsPlaying());
    EXPECT_EQ(g_Nodes["/dev/video0"].opens, 0);
}

TEST_F(WebCamTest, OpenTakesTheDeviceSizeAndAsksForAWholeRate)
{
    FakeNode& node = OneCamera();
    struct Case
    {
        float fps;
        uint32_t denominator;
    };
    for (Case c : {Case{0.5f, 1u}, Case{30.7f, 30u}})
    {
        m_Texture.SetRequestedFPS(c.fps);
        m_Texture.OpenDevice();
        ASSERT_TRUE(m_Texture.IsDeviceReady());
        EXPECT_EQ(node.timePerFrame.numerator, 1u);
        EXPECT_EQ(node.timePerFrame.denominator, c.denominator);
    }
    EXPECT_EQ(m_Texture.GetRequestedWidth(), 640);
    EXPECT_EQ(m_Texture.GetRequestedHeight(), 480);
    EXPECT_EQ(m_Texture.GetDataWidth(), 640);
}

TEST_F(WebCamTest, ImageFollowsTheSizeAndStrideTheDriverGranted)
{
    FakeNode& node = OneCamera();
    node.forcedWidth = 4;
    node.forcedHeight = 2;
    node.strideExtra = 8;
    m_Texture.SetRequestedSize(1280, 720);
    m_Texture.Play();
    ASSERT_TRUE(m_Texture.IsPlaying());
    EXPECT_EQ(m_Texture.GetDataWidth(), 4);
    EXPECT_EQ(m_Texture.GetDataHeight(), 2);
    EXPECT_EQ(m_Texture.GetCaptureDevice()->bytesPerLine, 16u);

    // Row 0 white, row 1 black, with the padding at each row's end full of junk.
    std::vector<uint8_t>& frame = node.memory[3];
    const uint8_t white[] = {235, 128, 235, 128};
    const uint8_t black[] = {16, 128, 16, 128};
    for (int x = 0; x < 2; ++x)
    {
        std::memcpy(&frame[size_t(x) * 4], white, 4);
        std::memcpy(&frame[16 + size_t(x) * 4], black, 4);
    }
    std::fill(frame.begin() + 8, frame.begin() + 16, uint8_t(0x77));
    node.frames.push_back({3, 1, 0});
    m_Texture.ClearDidUpdateThisFrame();
    m_Texture.Update();
    ASSERT_TRUE(m_Texture.DidUpdateThisFrame());
    const uint8_t* image = m_Texture.GetImageBuffer();
    // Bottom row first: the camera's first row is the image's last.
    for (int x = 0; x < 4; ++x)
    {
        EXPECT_EQ(image[(4 + x) * 4 + 0], 255) << x;
        EXPECT_EQ(image[(4 + x) * 4 + 1], 255) << x;
        EXPECT_EQ(image[x * 4 + 1], 0) << x;
        EXPECT_EQ(image[x * 4 + 0], 255) << x;
    }
}

TEST_F(WebCamTest, WithoutYUYVFramesAreCopiedUnchanged)
{
    FakeNode& node = OneCamera();
    node.supportsYUYV = false;
    node.pixelFormat = V4L2_PIX_FMT_RGB32;
    node.width = 2;
    node.height = 2;
    CoreLogCapture capture;
    m_Texture.Play();
    ASSERT_TRUE(m_Texture.IsPlaying());
    EXPECT_EQ(capture.Count("YUYV unavailable - falling back to RGB32"), 1u);
    for (size_t i = 0; i < 16; ++i)
        node.memory[0][i] = uint8_t(i + 1);
    node.frames.push_back({0, 5, 0});
    m_Texture.Update();
    ASSERT_TRUE(m_Texture.DidUpdateThisFrame());
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(m_Texture.GetImageBuffer()[i], i + 1);
}

TEST_F(WebCamTest, FewerBuffersGrantedStillStreams)
{
    FakeNode& node = OneCamera();
    node.grantedBuffers = 4;
    CoreLogCapture capture;
    m_Texture.Play();
    EXPECT_EQ(capture.Count("Got 4 buffers instead of expected 8, continuing..."), 1u);
    EXPECT_EQ(capture.Count("Error querying buffer status: "), 1u);
    EXPECT_EQ(capture.Count("Only able to queue 4 buffers, continuing..."), 1u);
    EXPECT_TRUE(m_Texture.IsPlaying());
    EXPECT_EQ(m_Texture.GetMappedBufferCount(), 4u);
    EXPECT_TRUE(node.streaming);
}

TEST_F(WebCamTest, UpdateTakesOnlyWholeFramesOfMappedBuffers)
{
    FakeNode& node = OneCamera();
    node.grantedBuffers = 2;
    m_Texture.Play();
    ASSERT_TRUE(m_Texture.IsPlaying());

    struct Case
    {
        const char* what;
        FakeFrame frame;
        bool shown;
        bool requeued;
    };
    const uint32_t whole = node.Stride() * node.height;
    const Case cases[] = {
        {"nothing waiting", {0, 0, 0}, false, false},      {"a buffer never mapped", {5, 1, 0}, false, false},
        {"a short frame", {1, 2, whole - 1}, false, true}, {"a whole frame", {1, 3, 0}, true, true},
        {"an older frame", {0, 2, 0}, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) != "nothing waiting")
            node.frames.push_back(c.frame);
        node.queued.clear();
        m_Texture.ClearDidUpdateThisFrame();
        m_Texture.Update();
        EXPECT_EQ(m_Texture.DidUpdateThisFrame(), c.shown);
        EXPECT_EQ(node.queued.size(), c.requeued ? 1u : 0u);
    }
}

TEST_F(WebCamTest, PauseKeepsTheStreamAndStopThenPlayReopens)
{
    FakeNode& node = OneCamera();
    m_Texture.Play();
    ASSERT_TRUE(m_Texture.IsPlaying());
    m_Texture.Pause();
    EXPECT_FALSE(m_Texture.IsPlaying());
    EXPECT_TRUE(node.streaming);
    // The scan opened the node once, the first Play once.
    m_Texture.Play();
    EXPECT_EQ(node.opens, 2);
    EXPECT_EQ(node.streamOnCalls, 2);

    m_Texture.Stop();
    EXPECT_FALSE(m_Texture.IsDeviceReady());
    EXPECT_FALSE(node.streaming);
    EXPECT_EQ(m_Texture.GetImageBuffer(), nullptr);
    EXPECT_EQ(m_Texture.GetMappedBufferCount(), 0u);
    m_Texture.Play();
    EXPECT_EQ(node.opens, 3);
    EXPECT_EQ(m_Texture.GetMappedBufferCount(), 8u);
    EXPECT_TRUE(m_Texture.IsPlaying());
}

TEST_F(WebCamTest, TheDefaultNameIsTheFirstListedCameraWithoutANewScan)
{
    EXPECT_STREQ(GetDefaultWebCamDeviceName().c_str(), "no camera available.");
    g_Nodes["/dev/video0"].card = "First";
    g_Nodes["/dev/video1"].card = "Second";
    EXPECT_STREQ(GetDefaultWebCamDeviceName().c_str(), "First");
    // The table has entries now, so the query does not scan again.
    g_Nodes["/dev/video0"].card = "Renamed";
    EXPECT_STREQ(GetDefaultWebCamDeviceName().c_str(), "First");
    EXPECT_EQ(g_Nodes["/dev/video0"].opens, 1);
}

namespace
{
class CountingUploads : public IVideoTextureDevice
{
public:
    CountingUploads() { InterfaceSlot<IVideoTextureDevice>::Set(this); }
    ~CountingUploads() override { InterfaceSlot<IVideoTextureDevice>::Set(nullptr); }
    void CreateTexture(BaseVideoTexture& t) override { created.push_back(t.GetDataWidth()); }
    void UploadTexture(BaseVideoTexture& t) override
    {
        ++uploads;
        firstByte = t.GetImageBuffer()[0];
    }
    void DeleteTexture(BaseVideoTexture&) override {}
    std::vector<int32_t> created;
    int uploads = 0;
    uint8_t firstByte = 0;
};
} // namespace

TEST_F(WebCamTest, TheFrameUpdateTakesEachNewFrameOnceAndUploadsIt)
{
    CountingUploads device;
    FakeNode& node = OneCamera();
    node.supportsYUYV = false;
    node.pixelFormat = V4L2_PIX_FMT_RGB32;
    node.width = 2;
    node.height = 2;
    m_Texture.AwakeAfterLoad(0);
    m_Texture.Play();
    ASSERT_TRUE(m_Texture.IsPlaying());
    EXPECT_EQ(device.created, (std::vector<int32_t>{2}));

    node.memory[1][0] = 0x42;
    node.frames.push_back({1, 1, 0});
    UpdateVideoTextures();
    EXPECT_TRUE(m_Texture.DidUpdateThisFrame());
    EXPECT_EQ(device.uploads, 1);
    EXPECT_EQ(device.firstByte, 0x42);

    // No new frame: nothing uploaded, and the mark of the last frame is gone.
    UpdateVideoTextures();
    EXPECT_FALSE(m_Texture.DidUpdateThisFrame());
    EXPECT_EQ(device.uploads, 1);

    // Paused, a waiting frame stays in the driver.
    m_Texture.Pause();
    node.frames.push_back({2, 2, 0});
    UpdateVideoTextures();
    EXPECT_EQ(device.uploads, 1);
    EXPECT_EQ(node.frames.size(), 1u);
    m_Texture.Play();
    UpdateVideoTextures();
    EXPECT_EQ(device.uploads, 2);
    m_Texture.CleanupBeforeDelete();
}

namespace
{
class WebCamClassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        objecttest::StartObjectSystem();
        SetupObjectsLibrary();
        SetupTexturesLibrary();
        SetModuleClassRegistration(&RegisterWebCamTextureClasses);
    }
    void TearDown() override
    {
        objecttest::StopObjectSystem();
        SetModuleClassRegistration(nullptr);
        InstallCoreClassRegistration("Texture", nullptr, nullptr);
    }
};
} // namespace

TEST_F(WebCamClassTest, RegistersUnderItsIdOnTheVideoTextureAndTextureClasses)
{
    CoreLogCapture capture;
    RegisterAllCoreClasses();
    ClassRegistry::BuildRuntimeTypeIndices();
    EXPECT_TRUE(capture.Lines().empty()) << capture.Lines().front().text;

    const TypeRecord* webcam = FindTypeByPersistentId(158);
    ASSERT_EQ(webcam, &WebCamTexture::s_Type);
    EXPECT_STREQ(webcam->name, "WebCamTexture");
    EXPECT_EQ(webcam->base, &BaseVideoTexture::s_Type);
    EXPECT_EQ(webcam->isAbstract, 0);
    EXPECT_EQ(webcam->attributeCount, 1);
    EXPECT_EQ(webcam->attributes[0].type, &NoReferenceScanAttribute::s_Type);
    EXPECT_EQ(FindTypeByPersistentId(237), &BaseVideoTexture::s_Type);
    EXPECT_EQ(BaseVideoTexture::s_Type.isAbstract, 1);
    EXPECT_EQ(BaseVideoTexture::s_Type.base, &Texture::s_Type);
    EXPECT_EQ(FindTypeByPersistentId(27), &Texture::s_Type);
    EXPECT_EQ(Texture::s_Type.base, &NamedObject::s_Type);
    EXPECT_TRUE(webcam->IsDerivedFrom(Texture::s_Type));
    EXPECT_EQ(Object::Produce(&BaseVideoTexture::s_Type, 0, kLabelBaseObject, kCreateDefault), nullptr);

    Object* made = Object::Produce(webcam, 0, kLabelBaseObject, kCreateDefault);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), webcam);
    auto* texture = static_cast<WebCamTexture*>(made);
    EXPECT_EQ(texture->GetRequestedWidth(), 0);
    EXPECT_EQ(texture->GetRequestedHeight(), 0);
    EXPECT_EQ(texture->GetRequestedFPS(), 0.0f);
    EXPECT_TRUE(texture->GetDeviceName().empty());
    EXPECT_FALSE(texture->IsDeviceReady());
    EXPECT_EQ(texture->GetCaptureDevice(), nullptr);
    EXPECT_EQ(texture->GetMappedBufferCount(), 0u);
}
