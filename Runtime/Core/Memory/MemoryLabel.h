#pragma once

// Memory labels: every allocation names its owner with a label, and the label chooses the allocator
// that serves it. Labels 0 to 137 are built in; from 138 on they are handed out to custom allocators.

#include <cstdint>

using MemoryLabel = int32_t;

// The built-in labels in id order; the names double as the label names GetMemoryLabelName returns.
// 0 and 4 only mark where the temporary (1 to 3) and the regular labels (5 on) begin.
#define VELTO_BUILTIN_MEMORY_LABELS(X)                                                                                 \
    X(TempLabels)              /* 0 */                                                                                 \
    X(TempAlloc)               /* 1 */                                                                                 \
    X(TempJobAlloc)            /* 2 */                                                                                 \
    X(TempOverflow)            /* 3 */                                                                                 \
    X(RegularLabels)           /* 4 */                                                                                 \
    X(Default)                 /* 5 */                                                                                 \
    X(Permanent)               /* 6 */                                                                                 \
    X(Log)                     /* 7 */                                                                                 \
    X(NewDelete)               /* 8 */                                                                                 \
    X(MallocFree)              /* 9 */                                                                                 \
    X(Thread)                  /* 10 */                                                                                \
    X(PVS)                     /* 11 */                                                                                \
    X(Manager)                 /* 12 */                                                                                \
    X(DynamicGeometry)         /* 13 */                                                                                \
    X(VertexData)              /* 14 */                                                                                \
    X(ImmediateGeometry)       /* 15 */                                                                                \
    X(Geometry)                /* 16 */                                                                                \
    X(BatchedGeometry)         /* 17 */                                                                                \
    X(Particles)               /* 18 */                                                                                \
    X(Texture)                 /* 19 */                                                                                \
    X(Shader)                  /* 20 */                                                                                \
    X(Material)                /* 21 */                                                                                \
    X(TextureCache)            /* 22 */                                                                                \
    X(GfxDevice)               /* 23 */                                                                                \
    X(GfxThread)               /* 24 */                                                                                \
    X(Animation)               /* 25 */                                                                                \
    X(Audio)                   /* 26 */                                                                                \
    X(AudioData)               /* 27 */                                                                                \
    X(AudioProcessing)         /* 28 */                                                                                \
    X(AudioTemp)               /* 29 */                                                                                \
    X(FMOD)                    /* 30 */                                                                                \
    X(FMODStream)              /* 31 */                                                                                \
    X(FMODSample)              /* 32 */                                                                                \
    X(FMODExtraDSP)            /* 33 */                                                                                \
    X(Font)                    /* 34 */                                                                                \
    X(Physics)                 /* 35 */                                                                                \
    X(Physics2D)               /* 36 */                                                                                \
    X(Serialization)           /* 37 */                                                                                \
    X(Input)                   /* 38 */                                                                                \
    X(IO)                      /* 39 */                                                                                \
    X(IO2)                     /* 40 */                                                                                \
    X(ThreadStack)             /* 41 */                                                                                \
    X(JobScheduler)            /* 42 */                                                                                \
    X(TextAsset)               /* 43 */                                                                                \
    X(GarbageCollector)        /* 44 */                                                                                \
    X(GLib)                    /* 45 */                                                                                \
    X(GLibImage)               /* 46 */                                                                                \
    X(Mono)                    /* 47 */                                                                                \
    X(MonoCode)                /* 48 */                                                                                \
    X(ScriptingNativeRuntime)  /* 49 */                                                                                \
    X(BaseObject)              /* 50 */                                                                                \
    X(Resource)                /* 51 */                                                                                \
    X(Renderer)                /* 52 */                                                                                \
    X(Transform)               /* 53 */                                                                                \
    X(File)                    /* 54 */                                                                                \
    X(Network)                 /* 55 */                                                                                \
    X(WebCam)                  /* 56 */                                                                                \
    X(Profiler)                /* 57 */                                                                                \
    X(MemoryProfiler)          /* 58 */                                                                                \
    X(MemoryProfilerString)    /* 59 */                                                                                \
    X(Culling)                 /* 60 */                                                                                \
    X(Skinning)                /* 61 */                                                                                \
    X(Terrain)                 /* 62 */                                                                                \
    X(TerrainPhysics)          /* 63 */                                                                                \
    X(Shadow)                  /* 64 */                                                                                \
    X(STL)                     /* 65 */                                                                                \
    X(String)                  /* 66 */                                                                                \
    X(StaticString)            /* 67 */                                                                                \
    X(DynamicArray)            /* 68 */                                                                                \
    X(HashMap)                 /* 69 */                                                                                \
    X(UTF16String)             /* 70 */                                                                                \
    X(Utility)                 /* 71 */                                                                                \
    X(Curl)                    /* 72 */                                                                                \
    X(PoolAlloc)               /* 73 */                                                                                \
    X(AI)                      /* 74 */                                                                                \
    X(TypeTree)                /* 75 */                                                                                \
    X(ScriptManager)           /* 76 */                                                                                \
    X(Substance)               /* 77 */                                                                                \
    X(Sprites)                 /* 78 */                                                                                \
    X(SpriteAtlas)             /* 79 */                                                                                \
    X(GI)                      /* 80 */                                                                                \
    X(Vnet)                    /* 81 */                                                                                \
    X(ClusterRenderer)         /* 82 */                                                                                \
    X(ClusterInput)            /* 83 */                                                                                \
    X(Director)                /* 84 */                                                                                \
    X(GPUMemory)               /* 85 */                                                                                \
    X(CloudService)            /* 86 */                                                                                \
    X(WebRequest)              /* 87 */                                                                                \
    X(VR)                      /* 88 */                                                                                \
    X(SceneManager)            /* 89 */                                                                                \
    X(Video)                   /* 90 */                                                                                \
    X(LazyScriptCache)         /* 91 */                                                                                \
    X(Speech)                  /* 92 */                                                                                \
    X(SceneLoad)               /* 93 */                                                                                \
    X(ManagedAttributeManager) /* 94 */                                                                                \
    X(iOSReplayKit)            /* 95 */                                                                                \
    X(NativeArray)             /* 96 */                                                                                \
    X(ScreenCapture)           /* 97 */                                                                                \
    X(Camera)                  /* 98 */                                                                                \
    X(Test)                    /* 99 */                                                                                \
    X(EditorGui)               /* 100 */                                                                               \
    X(EditorUtility)           /* 101 */                                                                               \
    X(VersionControl)          /* 102 */                                                                               \
    X(UndoBuffer)              /* 103 */                                                                               \
    X(Undo)                    /* 104 */                                                                               \
    X(AssetDatabase)           /* 105 */                                                                               \
    X(AssetUsage)              /* 106 */                                                                               \
    X(StreamingManager)        /* 107 */                                                                               \
    X(PreviewImage)            /* 108 */                                                                               \
    X(AssetImporter)           /* 109 */                                                                               \
    X(RestService)             /* 110 */                                                                               \
    X(FBXImporter)             /* 111 */                                                                               \
    X(EditorGi)                /* 112 */                                                                               \
    X(Yaml)                    /* 113 */                                                                               \
    X(Reserved114)             /* 114 */                                                                               \
    X(Reserved115)             /* 115 */                                                                               \
    X(WebViewCallback)         /* 116 */                                                                               \
    X(Reserved117)             /* 117 */                                                                               \
    X(DrivenProperties)        /* 118 */                                                                               \
    X(Reserved119)             /* 119 */                                                                               \
    X(WebSocketClient)         /* 120 */                                                                               \
    X(Bootstrap)               /* 121 */                                                                               \
    X(PSP2GXMBuffers)          /* 122 */                                                                               \
    X(PSP2GXMVertexData)       /* 123 */                                                                               \
    X(PS4ShaderUcode)          /* 124 */                                                                               \
    X(WinRTTLS)                /* 125 */                                                                               \
    X(XboxOneGpuOnionMemory)   /* 126 */                                                                               \
    X(XboxOneGpuGarlicMemory)  /* 127 */                                                                               \
    X(WiiUMP4)                 /* 128 */                                                                               \
    X(CafeOSDynLoad)           /* 129 */                                                                               \
    X(InvalidAlloc)            /* 130 */                                                                               \
    X(SketchUp)                /* 131 */                                                                               \
    X(SpatialMapping)          /* 132 */                                                                               \
    X(GestureRecognition)      /* 133 */                                                                               \
    X(HolographicPersistence)  /* 134 */                                                                               \
    X(HolographicSharing)      /* 135 */                                                                               \
    X(HolographicAnchors)      /* 136 */                                                                               \
    X(AssetReference)          /* 137 */

enum BuiltinMemoryLabel : MemoryLabel
{
#define VELTO_DECLARE_MEMORY_LABEL(name) kLabel##name,
    VELTO_BUILTIN_MEMORY_LABELS(VELTO_DECLARE_MEMORY_LABEL)
#undef VELTO_DECLARE_MEMORY_LABEL
        kBuiltinMemoryLabelCount
};

static_assert(kLabelAssetReference == 137 && kBuiltinMemoryLabelCount == 138);
static_assert(kLabelDefault == 5 && kLabelNewDelete == 8 && kLabelString == 66 && kLabelDynamicArray == 68);

// The first custom label; custom allocators take 138, 139, ... (AllocationManager::RegisterCustomAllocator).
constexpr MemoryLabel kFirstCustomMemoryLabel = kBuiltinMemoryLabelCount;

// The table name of a built-in label, "Custom" for any label above 137.
const char* GetMemoryLabelName(MemoryLabel label);
