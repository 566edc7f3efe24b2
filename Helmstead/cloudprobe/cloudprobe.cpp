// The probe of the cloud recognition client library: loading it brings the
// recognition client (and what it needs) into the process. It answers how
// many parts of the client answer: the error texts and the margins the
// request function cuts (neither starts a recognition engine).
#include "readout_client.h"

extern "C" {

#if defined(_WIN32)
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
int folvane_cloud_client_parts() {
    int parts = 0;
    if (readout_client::cloudErrorText(QStringLiteral("FailedOperation"), QStringLiteral("probe"))
            .startsWith(QStringLiteral("[TencentCloudSDKException]")))
        ++parts;
    if (readout_client::marginRect(100, 100, 1, 1, 1, 1) == QRect(10, 10, 80, 80))
        ++parts;
    return parts;
}

}
