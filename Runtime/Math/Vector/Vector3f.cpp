#include "Runtime/Math/Vector/Vector3f.h"

Vector3f NormalizeRobust(const Vector3f& v, float& inverseLength)
{
    float value[3];
    float magnitude[3];
    for (int i = 0; i < 3; ++i)
    {
        magnitude[i] = std::fabs(v[i]);
        value[i] = magnitude[i] > kVectorEpsilon ? v[i] : 0.0f;
        if (value[i] == 0.0f)
            magnitude[i] = 0.0f;
    }

    int largest = 0;
    if (magnitude[1] > magnitude[largest])
        largest = 1;
    if (magnitude[2] > magnitude[largest])
        largest = 2;

    const float m = magnitude[largest];
    if (m == 0.0f)
    {
        inverseLength = 0.0f;
        return Vector3f::yAxis;
    }

    const int other1 = (largest + 1) % 3;
    const int other2 = (largest + 2) % 3;
    const float a = value[other1] / m;
    const float b = value[other2] / m;
    // Both ratios are at most 1, so the root stays in range; double keeps the last bit right.
    const float t = static_cast<float>(1.0 / std::sqrt(1.0 + double(a) * a + double(b) * b));

    Vector3f result;
    result[largest] = value[largest] < 0.0f ? -t : t;
    result[other1] = a * t;
    result[other2] = b * t;
    inverseLength = t / m;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& v)
{
    float inverseLength;
    return NormalizeRobust(v, inverseLength);
}
