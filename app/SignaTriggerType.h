#pragma once

#include <QMetaType>

// What a request from the signature list asks for.
enum SignaTriggerType {
    TriggerCertificate = 0,
    TriggerProperty = 1,
    TriggerLocate = 2,
    TriggerVerify = 3,
};

Q_DECLARE_METATYPE(SignaTriggerType)
