#include "Runtime/Transform/TransformWorldMath.h"

#include "Runtime/Transform/TransformHierarchy.h"

#include <cmath>
#include <cstring>

namespace
{
// Column-major 3x3 and a translation: the world matrices' fourth row is always (0, 0, 0, 1).
struct Affine3x4
{
    float r[9];
    float t[3];
};

constexpr float kInverseScaleEpsilon = 1e-9f;

[[gnu::always_inline]] inline Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

[[gnu::always_inline]] inline uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
[[gnu::always_inline]] inline float FromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Sign-bit flips of x, y and z that mirroring by a scale applies to a rotation's vector part.
struct MirrorMask
{
    uint32_t x, y, z;
};
[[gnu::always_inline]] inline MirrorMask MirrorMaskOf(const Vector3f& s)
{
    const uint32_t sx = Bits(s.x) & 0x80000000u, sy = Bits(s.y) & 0x80000000u, sz = Bits(s.z) & 0x80000000u;
    return {sy ^ sz, sx ^ sz, sx ^ sy};
}
[[gnu::always_inline]] inline Quaternionf Flip(const Quaternionf& q, const MirrorMask& m)
{
    return {FromBits(Bits(q.x) ^ m.x), FromBits(Bits(q.y) ^ m.y), FromBits(Bits(q.z) ^ m.z), q.w};
}

// R(q)·diag(s), column-major.
[[gnu::always_inline]] inline void RotationScale(const TransformTRS& trs, float* m)
{
    detail::WriteRotation<3>(trs.rotation, m);
    for (int i = 0; i < 3; ++i)
    {
        m[i] *= trs.scale.x;
        m[3 + i] *= trs.scale.y;
        m[6 + i] *= trs.scale.z;
    }
}

[[gnu::always_inline]] inline void Multiply3x3(const float* a, const float* b, float* out)
{
    for (int c = 0; c < 3; ++c)
    {
        const float b0 = b[3 * c], b1 = b[3 * c + 1], b2 = b[3 * c + 2];
        out[3 * c] = a[0] * b0 + a[3] * b1 + a[6] * b2;
        out[3 * c + 1] = a[1] * b0 + a[4] * b1 + a[7] * b2;
        out[3 * c + 2] = a[2] * b0 + a[5] * b1 + a[8] * b2;
    }
}

[[gnu::always_inline]] inline Vector3f Apply3x3(const float* m, const Vector3f& v)
{
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
            m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

void LocalToWorld(const TransformHandle& handle, Affine3x4& out)
{
    const TransformHierarchy& h = *handle.hierarchy;
    const TransformTRS& own = h.localTRS[handle.index];
    RotationScale(own, out.r);
    out.t[0] = own.position.x;
    out.t[1] = own.position.y;
    out.t[2] = own.position.z;
    for (int32_t a = h.parentIndices[handle.index]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        float m[9];
        RotationScale(trs, m);
        float r[9];
        Multiply3x3(m, out.r, r);
        std::memcpy(out.r, r, sizeof(r));
        const Vector3f t = Apply3x3(m, Vector3f(out.t[0], out.t[1], out.t[2])) + trs.position;
        out.t[0] = t.x;
        out.t[1] = t.y;
        out.t[2] = t.z;
    }
}

// inv(n)·inv(parent(n))·…·inv(node 0) with inv(a) = diag(inv(s(a)))·R(q(a))ᵀ·T(-p(a)), composed while
// walking up so that any depth runs in constant stack.
void WorldToLocal(const TransformHandle& handle, Affine3x4& out, bool withTranslation)
{
    static constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(out.r, kIdentity, sizeof(kIdentity));
    out.t[0] = out.t[1] = out.t[2] = 0.0f;
    const TransformHierarchy& h = *handle.hierarchy;
    for (int32_t a = handle.index; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        const Vector3f is = InverseScale(trs.scale);
        float rotation[9];
        detail::WriteRotation<3>(trs.rotation, rotation);
        // diag(is)·Rᵀ: row i is column i of R scaled by is[i].
        float inv[9];
        for (int c = 0; c < 3; ++c)
        {
            inv[3 * c] = is.x * rotation[c];
            inv[3 * c + 1] = is.y * rotation[3 + c];
            inv[3 * c + 2] = is.z * rotation[6 + c];
        }
        float r[9];
        Multiply3x3(out.r, inv, r);
        std::memcpy(out.r, r, sizeof(r));
        if (withTranslation)
        {
            const Vector3f shift = Apply3x3(out.r, trs.position);
            out.t[0] -= shift.x;
            out.t[1] -= shift.y;
            out.t[2] -= shift.z;
        }
    }
}

Matrix4x4f ToMatrix(const Affine3x4& a)
{
    return Matrix4x4f(a.r[0], a.r[3], a.r[6], a.t[0], a.r[1], a.r[4], a.r[7], a.t[1], a.r[2], a.r[5], a.r[8], a.t[2],
                      0.0f, 0.0f, 0.0f, 1.0f);
}

Matrix3x3f ToMatrix3(const float* r)
{
    Matrix3x3f m;
    std::memcpy(m.m_Data, r, sizeof(m.m_Data));
    return m;
}

// The composed inverse rotation k and mirror mask m of the chain from the node up: the local form of a
// world rotation r is k·flip(r, m). Mirroring is a homomorphism of rotations, so the root-first
// sequence r := mirror(s(a), q(a)*·r) folds into one product walking up.
void InverseRotationOfChain(const TransformHandle& handle, Quaternionf& k, MirrorMask& m)
{
    const TransformHierarchy& h = *handle.hierarchy;
    k = Quaternionf::identity;
    m = MirrorMask{0, 0, 0};
    for (int32_t a = handle.index; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        const MirrorMask own = MirrorMaskOf(trs.scale);
        m = MirrorMask{m.x ^ own.x, m.y ^ own.y, m.z ^ own.z};
        k = k * Flip(Conjugate(trs.rotation), m);
    }
}
} // namespace

Quaternionf NormalizeRotationSafe(const Quaternionf& rotation)
{
    const float lengthSquared = Dot(rotation, rotation);
    if (!(lengthSquared > 1e-30f))
        return Quaternionf::identity;
    return rotation * (1.0f / std::sqrt(lengthSquared));
}

Vector3f InverseScale(const Vector3f& scale)
{
    auto invert = [](float s) { return std::fabs(s) < kInverseScaleEpsilon ? 0.0f : 1.0f / s; };
    return {invert(scale.x), invert(scale.y), invert(scale.z)};
}

Vector3f GetWorldPosition(const TransformHandle& handle)
{
    const TransformHierarchy& h = *handle.hierarchy;
    Vector3f v = h.localTRS[handle.index].position;
    for (int32_t a = h.parentIndices[handle.index]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        v = Rotate(trs.rotation, Scale(trs.scale, v)) + trs.position;
    }
    return v;
}

Quaternionf GetWorldRotation(const TransformHandle& handle)
{
    const TransformHierarchy& h = *handle.hierarchy;
    Quaternionf r = h.localTRS[handle.index].rotation;
    for (int32_t a = h.parentIndices[handle.index]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        r = trs.rotation * Flip(r, MirrorMaskOf(trs.scale));
    }
    return r;
}

void GetWorldPositionAndRotation(const TransformHandle& handle, Vector3f& position, Quaternionf& rotation)
{
    const TransformHierarchy& h = *handle.hierarchy;
    Vector3f v = h.localTRS[handle.index].position;
    Quaternionf r = h.localTRS[handle.index].rotation;
    for (int32_t a = h.parentIndices[handle.index]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        v = Rotate(trs.rotation, Scale(trs.scale, v)) + trs.position;
        r = trs.rotation * Flip(r, MirrorMaskOf(trs.scale));
    }
    position = v;
    rotation = r;
}

Matrix3x3f GetWorldRotationAndScale(const TransformHandle& handle)
{
    Affine3x4 m;
    LocalToWorld(handle, m);
    return ToMatrix3(m.r);
}

Matrix3x3f GetWorldScaleMatrix(const TransformHandle& handle)
{
    const Matrix3x3f rs = GetWorldRotationAndScale(handle);
    float rotation[9];
    detail::WriteRotation<3>(GetWorldRotation(handle), rotation);
    float transposed[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            transposed[r + 3 * c] = rotation[c + 3 * r];
    Matrix3x3f out;
    Multiply3x3(transposed, rs.m_Data, out.m_Data);
    return out;
}

Matrix3x3f GetWorldToLocalRotationAndScale(const TransformHandle& handle)
{
    Affine3x4 m;
    WorldToLocal(handle, m, false);
    return ToMatrix3(m.r);
}

Matrix4x4f GetLocalToWorldMatrix(const TransformHandle& handle)
{
    Affine3x4 m;
    LocalToWorld(handle, m);
    return ToMatrix(m);
}

Matrix4x4f GetWorldToLocalMatrix(const TransformHandle& handle)
{
    Affine3x4 m;
    WorldToLocal(handle, m, true);
    return ToMatrix(m);
}

Vector3f TransformPoint(const TransformHandle& handle, const Vector3f& point)
{
    const TransformHierarchy& h = *handle.hierarchy;
    Vector3f v = point;
    for (int32_t a = handle.index; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        v = Rotate(trs.rotation, Scale(trs.scale, v)) + trs.position;
    }
    return v;
}

Vector3f TransformVector(const TransformHandle& handle, const Vector3f& vector)
{
    const TransformHierarchy& h = *handle.hierarchy;
    Vector3f v = vector;
    for (int32_t a = handle.index; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        v = Rotate(trs.rotation, Scale(trs.scale, v));
    }
    return v;
}

Vector3f InverseTransformPoint(const TransformHandle& handle, const Vector3f& point)
{
    Affine3x4 m;
    WorldToLocal(handle, m, true);
    return Apply3x3(m.r, point) + Vector3f(m.t[0], m.t[1], m.t[2]);
}

Vector3f InverseTransformVector(const TransformHandle& handle, const Vector3f& vector)
{
    Affine3x4 m;
    WorldToLocal(handle, m, false);
    return Apply3x3(m.r, vector);
}

Vector3f TransformDirection(const TransformHandle& handle, const Vector3f& direction)
{
    const TransformHierarchy& h = *handle.hierarchy;
    Vector3f v = Rotate(h.localTRS[handle.index].rotation, direction);
    for (int32_t a = h.parentIndices[handle.index]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        const Vector3f flipped(trs.scale.x < 0.0f ? -v.x : v.x, trs.scale.y < 0.0f ? -v.y : v.y,
                               trs.scale.z < 0.0f ? -v.z : v.z);
        v = Rotate(trs.rotation, flipped);
    }
    return v;
}

Vector3f InverseTransformDirection(const TransformHandle& handle, const Vector3f& direction)
{
    // R(q(n))ᵀ·S(parent)·R(q(parent))ᵀ·…·S(node 0)·R(q(node 0))ᵀ, composed walking up.
    const TransformHierarchy& h = *handle.hierarchy;
    float m[9];
    float rotation[9];
    detail::WriteRotation<3>(h.localTRS[handle.index].rotation, rotation);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r + 3 * c] = rotation[c + 3 * r];
    for (int32_t a = h.parentIndices[handle.index]; a != -1; a = h.parentIndices[a])
    {
        const TransformTRS& trs = h.localTRS[a];
        detail::WriteRotation<3>(trs.rotation, rotation);
        const float sign[3] = {trs.scale.x < 0.0f ? -1.0f : 1.0f, trs.scale.y < 0.0f ? -1.0f : 1.0f,
                               trs.scale.z < 0.0f ? -1.0f : 1.0f};
        float step[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                step[r + 3 * c] = sign[r] * rotation[c + 3 * r];
        float product[9];
        Multiply3x3(m, step, product);
        std::memcpy(m, product, sizeof(m));
    }
    return Apply3x3(m, direction);
}

Quaternionf InverseTransformRotation(const TransformHandle& handle, const Quaternionf& rotation)
{
    Quaternionf k;
    MirrorMask m;
    InverseRotationOfChain(handle, k, m);
    return k * Flip(rotation, m);
}

void WorldToLocalPositionAndRotation(const TransformHandle& handle, Vector3f& position, Quaternionf& rotation)
{
    Affine3x4 affine;
    WorldToLocal(handle, affine, true);
    position = Apply3x3(affine.r, position) + Vector3f(affine.t[0], affine.t[1], affine.t[2]);
    rotation = InverseTransformRotation(handle, rotation);
}

bool RotateAroundWorldAxis(const TransformHandle& handle, const Vector3f& axis, float angle)
{
    TransformHierarchy& h = *handle.hierarchy;
    const int32_t n = handle.index;
    const float lengthSquared = SqrMagnitude(axis);
    const Vector3f unit = lengthSquared > 1e-30f ? axis * (1.0f / std::sqrt(lengthSquared)) : Vector3f::zero;
    const Vector3f omega = unit * angle;
    const float magnitude = Magnitude(omega);
    Quaternionf turn = Quaternionf::identity;
    if (magnitude != 0.0f)
    {
        const Vector3f along = omega * (std::sin(magnitude * 0.5f) / magnitude);
        turn = Quaternionf(along.x, along.y, along.z, std::cos(magnitude * 0.5f));
    }
    Quaternionf world = turn * GetWorldRotation(handle);
    if (n != 0)
        world = InverseTransformRotation(TransformHandle{&h, h.parentIndices[n]}, world);
    const Quaternionf local = NormalizeRotationSafe(world);
    TransformTRS& trs = h.localTRS[n];
    const bool changed = AnyComponentDiffers(local, trs.rotation);
    trs.rotation = local;
    if (changed)
        h.QueueSystemChanges(n, h.positionSystems | h.rotationSystems);
    return changed;
}

bool SetNodeWorldPositionRotationScale(const TransformHandle& handle, const Vector3f& position,
                                       const Quaternionf& rotation, const Matrix3x3f& scale)
{
    TransformHierarchy& h = *handle.hierarchy;
    const int32_t n = handle.index;
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    Matrix3x3f parentInverse = Matrix3x3f::identity;
    if (n != 0)
    {
        const TransformHandle parent{&h, h.parentIndices[n]};
        WorldToLocalPositionAndRotation(parent, localPosition, localRotation);
        parentInverse = GetWorldToLocalRotationAndScale(parent);
    }
    localRotation = NormalizeRotationSafe(localRotation);
    TransformTRS& trs = h.localTRS[n];
    const bool positionChanged = AnyComponentDiffers(localPosition, trs.position);
    const bool rotationChanged = AnyComponentDiffers(localRotation, trs.rotation);
    trs.position = localPosition;
    trs.positionW = 0.0f;
    trs.rotation = localRotation;
    if (positionChanged || rotationChanged)
        h.QueueSystemChanges(n, h.positionSystems | (rotationChanged ? h.rotationSystems : 0));

    // Local scale = diagonal of R(q(n))ᵀ·N·R(W)·S.
    float worldRotation[9];
    detail::WriteRotation<3>(NormalizeRotationSafe(rotation), worldRotation);
    float wanted[9];
    Multiply3x3(worldRotation, scale.m_Data, wanted);
    float inParent[9];
    Multiply3x3(parentInverse.m_Data, wanted, inParent);
    float own[9];
    detail::WriteRotation<3>(localRotation, own);
    float ownTransposed[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ownTransposed[r + 3 * c] = own[c + 3 * r];
    float local[9];
    Multiply3x3(ownTransposed, inParent, local);
    const Vector3f localScale(local[0], local[4], local[8]);
    const bool scaleChanged = AnyComponentDiffers(localScale, trs.scale);
    trs.scale = localScale;
    trs.scaleW = 0.0f;
    if (scaleChanged)
    {
        h.UpdateTransformType(n);
        h.QueueSystemChanges(n, h.positionSystems | h.rotationSystems | h.scaleSystems);
    }
    return positionChanged || rotationChanged || scaleChanged;
}
