// A native plug-in for the loader tests: every entry point it exports appends one line to the file named
// by VELTO_PLUGIN_RECORD ("<tag> <call> <arguments>"). Which entry points exist is chosen at build time.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
void Record(const char* format, int a = 0, int b = 0, int c = 0)
{
    const char* path = std::getenv("VELTO_PLUGIN_RECORD");
    if (path == nullptr)
        return;
    FILE* file = std::fopen(path, "a");
    if (file == nullptr)
        return;
    std::fprintf(file, "%s ", VELTO_PLUGIN_TAG);
    std::fprintf(file, format, a, b, c);
    std::fputc('\n', file);
    std::fclose(file);
}

#if VELTO_PLUGIN_AUDIO
int s_EffectA;
int s_EffectB;
void* s_Effects[2] = {&s_EffectA, &s_EffectB};
#endif
} // namespace

extern "C"
{
#if VELTO_PLUGIN_LOAD
    __attribute__((visibility("default"))) void VeltoPluginLoad(void* registry)
    {
        Record("load %d", registry != nullptr ? 1 : 0);
    }
    __attribute__((visibility("default"))) void VeltoPluginUnload()
    {
        Record("unload");
    }
#endif
#if VELTO_PLUGIN_DEVICE
    __attribute__((visibility("default"))) void VeltoSetGraphicsDevice(void* device, int32_t type, int32_t event)
    {
        Record("device %d %d %d", device != nullptr ? 1 : 0, int(type), int(event));
    }
#endif
#if VELTO_PLUGIN_RENDER
    __attribute__((visibility("default"))) void VeltoRenderEvent(int32_t id)
    {
        Record("render %d", int(id));
    }
#endif
#if VELTO_PLUGIN_AUDIO
    __attribute__((visibility("default"))) int32_t VeltoGetAudioEffectDefinitions(void*** definitions)
    {
        *definitions = s_Effects;
        return 2;
    }
#endif
}
