// Script classes whose serialized fields the script-field tests build lists for and transfer.
using System;
using System.Collections.Generic;
using VeltoEngine;

namespace ScriptFieldCases
{
    public class BaseFields : MonoBehaviour
    {
        public int baseValue;
    }

    public class DerivedFields : BaseFields
    {
        public float derivedValue;
    }

    public class Visibility : MonoBehaviour
    {
        public int shown;
        private int hidden;
        [SerializeField] private int kept;
        public static int shared;
        public const int Constant = 3;
        public readonly int fixedValue;
        [NonSerialized] public int skipped;
        public Action callback;
        public Dictionary<int, int> table;
        public Visibility self;
        public int Hidden() { return hidden + kept + fixedValue; }
    }

    [SerializePrivateVariables]
    public class PrivateKept : MonoBehaviour
    {
        private int secret;
        public int Secret() { return secret; }
    }

    [Serializable]
    public class Node
    {
        public Node next;
        public int value;
    }

    public class NodeHolder : MonoBehaviour
    {
        public Node node;
    }

    [Serializable]
    public class Deep
    {
        public int b;
        public int c = 7;
    }

    [Serializable]
    public class Inner
    {
        public int a = 5;
        public Deep deep;
        public string label;
    }

    public class Nesting : MonoBehaviour
    {
        public Inner inner;
        public List<int> numbers;
        public List<Inner> inners;
        public Inner[] innerArray;
    }

    [Serializable]
    public unsafe struct Buffered
    {
        public fixed int b[4];
    }

    public class WithBuffer : MonoBehaviour
    {
        public Buffered buffered;
    }

    public enum Small : byte { A, B }
    public enum Plain { X, Y }
    public enum Huge : long { P }

    public class Enums : MonoBehaviour
    {
        public Plain plain;
        public Small small;
        public Huge huge;
    }

    public class Numbers : MonoBehaviour
    {
        public int i;
        public float f;
        public bool flag;
        public byte octet;
        public char letter;
        public ushort word;
        public Inner inner;
        public int[] many;
    }

    public class WithReferences : MonoBehaviour
    {
        public int i;
        public Numbers other;
        public Inner inner;
        public Numbers[] others;
    }

    [Serializable] public class Level1 { public Level2 next; }
    [Serializable] public class Level2 { public Level3 next; }
    [Serializable] public class Level3 { public Level4 next; }
    [Serializable] public class Level4 { public Level5 next; }
    [Serializable] public class Level5 { public Level6 next; }
    [Serializable] public class Level6 { public Level7 next; }
    [Serializable] public class Level7 { public Level8 next; }
    [Serializable] public class Level8 { public Level9 next; public int kept; }
    [Serializable] public class Level9 { public int end; }

    public class Chain : MonoBehaviour
    {
        public Level1 next;
    }

    public class Values : MonoBehaviour
    {
        public bool flag;
        public Color32 tint;
        public LayerMask mask;
        public string text;
        public Rect area;
        public Values other;
        public Vector3 position;
        public Matrix4x4 matrix;
        public Bounds box;
        public PropertyName property;
        public long big;
        public char letter;
    }

    public class Arrays : MonoBehaviour
    {
        public int[] ints;
        public List<int> list;
        public bool[] flags;
        public Color32[] colors;
        public LayerMask[] masks;
        public Matrix4x4[] matrices;
        public string[] texts;
        public Buffered buffered;

        public void MakeList(int capacity, int size)
        {
            list = new List<int>(capacity);
            for (int i = 0; i < size; ++i)
                list.Add(10 + i);
        }
    }

    // The benchmarks' cases: twenty scalars, and two large arrays.
    public class Twenty : MonoBehaviour
    {
        public int i0, i1, i2, i3, i4, i5, i6, i7, i8, i9;
        public float f0, f1, f2, f3, f4, f5, f6, f7, f8, f9;
    }

    public class Bulk : MonoBehaviour
    {
        public float[] floats;
        public Vector3[] points;
    }

    // The end-to-end case: an asset script with the common field kinds.
    public class Settings : ScriptableObject
    {
        public int count;
        public string title;
        public Vector3 offset;
        public Settings link;
        public List<float> weights;
        public Settings[] friends;
    }

    public class OtherSettings : ScriptableObject
    {
        public int count;
    }
}
