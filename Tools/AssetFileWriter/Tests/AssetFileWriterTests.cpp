#include "Tools/AssetFileWriter/AssetFileWriter.h"

#include <gtest/gtest.h>
