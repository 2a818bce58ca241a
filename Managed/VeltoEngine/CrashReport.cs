using System;

namespace VeltoEngine
{
    // The crash reports the player keeps: none in this player.
    public sealed partial class CrashReport
    {
        private readonly string m_Id;
        public readonly DateTime time;
        public readonly string text;

        private CrashReport(string id, DateTime time, string text)
        {
            m_Id = id;
            this.time = time;
            this.text = text;
        }

        public static CrashReport[] reports
        {
            get
            {
                string[] ids = GetReports();
                CrashReport[] result = new CrashReport[ids.Length];
                DateTime epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);
                for (int i = 0; i < ids.Length; ++i)
                {
                    double seconds;
                    string text = GetReportData(ids[i], out seconds);
                    result[i] = new CrashReport(ids[i], epoch.AddSeconds(seconds), text);
                }
                return result;
            }
        }

        public void Remove()
        {
            RemoveReport(m_Id);
        }
    }
}
