#pragma once

// The fixed table of the monitors SDL reports, filled once at engine initialisation, and activation of
// further displays for multi-display output. Cameras, the canvas UI, the screen manager and the display
// bindings read it. Main thread.

#include "Runtime/Platform/Linux/Window/SDLWindow.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t kMaxDisplays = 8;
constexpr int32_t kDisplayNameSize = 32;

struct DisplayRecord
{
    int32_t reserved0;
    int32_t index;
    // The display number handed to the graphics device.
    int32_t deviceIndex;
    int32_t systemWidth;
    int32_t systemHeight;
    // Initially the system size.
    int32_t renderingWidth;
    int32_t renderingHeight;
    int32_t x;
    int32_t y;
    int32_t xCopy;
    int32_t yCopy;
    int32_t reserved1;
    char name[kDisplayNameSize];
    bool present;
    bool active;
    bool primary;
};
static_assert(sizeof(DisplayRecord) == 84 && offsetof(DisplayRecord, name) == 48 &&
                  offsetof(DisplayRecord, present) == 80,
              "the display record's layout");

// A display's window of the OpenGL device; all zero when made.
struct DisplayWindow
{
    int32_t display;
    int32_t width;
    int32_t height;
    GLContext* context;
    SDL_Window* window;
};

// False, leaving the table empty, when the null renderer is forced; else at most eight displays, with
// display 0 active.
bool InitDisplays();
inline bool DetectDisplays()
{
    return InitDisplays();
}
// Empties the table (shutdown and tests).
void ClearDisplays();
int32_t GetDisplayCount();
// Null unless 0 <= display < count.
const DisplayRecord* GetDisplayInfo(int32_t display);
// True for 0 whatever the table holds; else the active flag of a display in the table.
bool IsDisplayActive(int32_t display);
inline int32_t GetMainDisplayIndex()
{
    return 0;
}
// Outputs are left as they are for a display outside the table.
void GetDisplaySystemSize(int32_t display, int32_t& width, int32_t& height);
// Display 0 answers the screen manager's size.
void GetDisplayRenderingSize(int32_t display, int32_t& width, int32_t& height);
// Locks the main window fullscreen on display 0 and, for a further display, asks the back-end device to
// use it and records the answer as its active flag. False for a display outside the table or not present.
bool ActivateDisplay(int32_t display);
// The display numbers 0 ... count - 1 to the scripting layer's display list.
void PublishDisplayList();

bool OpenDisplayWindow(DisplayWindow& window, const DisplayRecord& record, int32_t display);
bool PresentDisplayWindow(DisplayWindow& window);
void DestroyDisplayWindowContext(DisplayWindow& window);
