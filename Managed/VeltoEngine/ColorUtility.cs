namespace VeltoEngine
{
    // Colours written the HTML way: a name or '#' with 3, 4, 6 or 8 hexadecimal digits.
    public sealed partial class ColorUtility
    {
        private ColorUtility()
        {
        }

        public static bool TryParseHtmlString(string htmlString, out Color color)
        {
            Color32 bytes;
            bool understood = DoTryParseHtmlColor(htmlString, out bytes);
            color = new Color(bytes.r / 255f, bytes.g / 255f, bytes.b / 255f, bytes.a / 255f);
            return understood;
        }

        public static bool TryParseHtmlString(string htmlString, out Color32 color)
        {
            return DoTryParseHtmlColor(htmlString, out color);
        }
    }
}

namespace VeltoEngine.Diagnostics
{
    public sealed partial class PlayerConnection
    {
        private PlayerConnection()
        {
        }
    }
}
