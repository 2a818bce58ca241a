#pragma once

// Declared once so that every module passing objects by id instead of by pointer agrees on the type.

#include <cstdint>

using InstanceID = int32_t;
