using System.Collections;

namespace VeltoEngine
{
    // The pose and the hierarchy over the internal calls of the binding list; the transform enumerates
    // its children in order (component searches by interface find it as IEnumerable).
    public partial class Transform : Component, IEnumerable
    {
        // The engine's default Euler order (Z, then X, then Y).
        const int kDefaultRotationOrder = 4;

        public Vector3 position
        {
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            set { INTERNAL_set_position(ref value); }
        }

        public Vector3 localPosition
        {
            get { Vector3 value; INTERNAL_get_localPosition(out value); return value; }
            set { INTERNAL_set_localPosition(ref value); }
        }

        public Vector3 localEulerAngles
        {
            get { return GetLocalEulerAngles(kDefaultRotationOrder); }
            set { SetLocalEulerAngles(value, kDefaultRotationOrder); }
        }

        // Degrees, in the given order of the three axis rotations (0 to 5).
        internal Vector3 GetLocalEulerAngles(int order)
        {
            Vector3 value;
            INTERNAL_CALL_GetLocalEulerAngles(order, out value);
            return value;
        }

        internal void SetLocalEulerAngles(Vector3 euler, int order)
        {
            INTERNAL_CALL_SetLocalEulerAngles(ref euler, order);
        }

        public Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            set { INTERNAL_set_rotation(ref value); }
        }

        public Quaternion localRotation
        {
            get { Quaternion value; INTERNAL_get_localRotation(out value); return value; }
            set { INTERNAL_set_localRotation(ref value); }
        }

        public Vector3 localScale
        {
            get { Vector3 value; INTERNAL_get_localScale(out value); return value; }
            set { INTERNAL_set_localScale(ref value); }
        }

        public Vector3 lossyScale
        {
            get { Vector3 value; INTERNAL_get_lossyScale(out value); return value; }
        }

        public Matrix4x4 worldToLocalMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; }
        }

        public Matrix4x4 localToWorldMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; }
        }

        public void SetPositionAndRotation(Vector3 position, Quaternion rotation)
        {
            INTERNAL_CALL_SetPositionAndRotation(ref position, ref rotation);
        }

        // Radians about an axis in world space, through the transform's own origin.
        internal void RotateAroundInternal(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAroundInternal(ref axis, angle);
        }

        public void RotateAround(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAround(ref axis, angle);
        }

        // Radians about an axis in the parent's space.
        public void RotateAroundLocal(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAroundLocal(ref axis, angle);
        }

        public void LookAt(Vector3 worldPosition, Vector3 worldUp)
        {
            INTERNAL_CALL_LookAt(ref worldPosition, ref worldUp);
        }

        public void LookAt(Vector3 worldPosition)
        {
            LookAt(worldPosition, new Vector3(0, 1, 0));
        }

        public void LookAt(Transform target, Vector3 worldUp)
        {
            if (target != null)
                LookAt(target.position, worldUp);
        }

        public void LookAt(Transform target)
        {
            if (target != null)
                LookAt(target.position, new Vector3(0, 1, 0));
        }

        public Vector3 TransformDirection(Vector3 direction)
        {
            Vector3 value;
            INTERNAL_CALL_TransformDirection(ref direction, out value);
            return value;
        }

        public Vector3 InverseTransformDirection(Vector3 direction)
        {
            Vector3 value;
            INTERNAL_CALL_InverseTransformDirection(ref direction, out value);
            return value;
        }

        public Vector3 TransformVector(Vector3 vector)
        {
            Vector3 value;
            INTERNAL_CALL_TransformVector(ref vector, out value);
            return value;
        }

        public Vector3 InverseTransformVector(Vector3 vector)
        {
            Vector3 value;
            INTERNAL_CALL_InverseTransformVector(ref vector, out value);
            return value;
        }

        public Vector3 TransformPoint(Vector3 position)
        {
            Vector3 value;
            INTERNAL_CALL_TransformPoint(ref position, out value);
            return value;
        }

        public Vector3 InverseTransformPoint(Vector3 position)
        {
            Vector3 value;
            INTERNAL_CALL_InverseTransformPoint(ref position, out value);
            return value;
        }

        // Assigning keeps the world pose.
        public Transform parent
        {
            get { return parentInternal; }
            set { parentInternal = value; }
        }

        public void SetParent(Transform parent)
        {
            SetParent(parent, true);
        }

        public IEnumerator GetEnumerator()
        {
            return new Enumerator(this);
        }

        sealed class Enumerator : IEnumerator
        {
            readonly Transform m_Outer;
            int m_Index = -1;

            internal Enumerator(Transform outer)
            {
                m_Outer = outer;
            }

            public object Current
            {
                get { return m_Outer.GetChild(m_Index); }
            }

            public bool MoveNext()
            {
                return ++m_Index < m_Outer.childCount;
            }

            public void Reset()
            {
                m_Index = -1;
            }
        }
    }
}
