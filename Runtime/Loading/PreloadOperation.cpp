#include "Runtime/Loading/PreloadOperation.h"

PreloadOperation::PreloadOperation(MemoryLabel label) : AsyncOperation(label) {}

PreloadOperation::~PreloadOperation() = default;
