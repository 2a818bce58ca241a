#include "Runtime/Math/Geometry/PackedPlanes.h"

int PackPlanesSoA(const Plane* planes, int count, PackedPlanes* output)
{
    if (count <= 0)
        return 0;
    const int paddedCount = (count - 1) / 4 * 4 + 4;
    for (int k = 0; k < paddedCount / 4; ++k)
    {
        PackedPlanes& group = output[k];
        for (int j = 0; j < 4; ++j)
        {
            const int source = 4 * k + j < count ? 4 * k + j : count - 1;
            const Plane& plane = planes[source];
            group.normalX[j] = plane.normal.x;
            group.normalY[j] = plane.normal.y;
            group.normalZ[j] = plane.normal.z;
            group.distance[j] = plane.distance;
        }
    }
    return paddedCount;
}
