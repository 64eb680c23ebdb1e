// The device service's GetSystemLog request and answer.
#include "onvif/device/onvif_get_system_log.h"

#include "onvif/service/onvif_namespaces.h"
#include "onvif/service/onvif_xml.h"

// Writes and reads the request that names a log and the answer that carries its text. The
// request's type decides whether a LogType is written at all, and the log travels as a String
// inside SystemLog. Both parse methods stop at the first element they look for, so later repeats
// have no effect.
void GetSystemLogBody::addXml(_xmlNode* parent) const
{
    _xmlNode* request = XMLElement::addChild(parent, "GetSystemLog", dvr::onvifns::device, dvr::UString());
    if (type == NoneType)
        return;
    XMLElement::addChild(request, "LogType", dvr::onvifns::device,
                         type == Access ? dvr::UString("Access") : dvr::UString("System"));
}

void GetSystemLogBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (!XMLElement::isElement("LogType", child))
            continue;
        dvr::UString const text = XMLElement::nodeValue(child);
        if (text == "System")
            type = System;
        else if (text == "Access")
            type = Access;
        // Returns even when the text was not recognised, so a valid LogType after a wrong one is
        // not used.
        return;
    }
}

void GetSystemLogResponseBody::addXml(_xmlNode* parent) const
{
    using dvr::onvifns::device;
    _xmlNode* response = XMLElement::addChild(parent, "GetSystemLogResponse", device, dvr::UString());
    _xmlNode* systemLog = XMLElement::addChild(response, "SystemLog", device, dvr::UString());
    XMLElement::addChild(systemLog, "String", dvr::onvifns::schema, log);
}

void GetSystemLogResponseBody::parse(_xmlNode* element)
{
    for (_xmlNode* child : dvr::onvif::children(element)) {
        if (XMLElement::isElement("SystemLog", child)) {
            // Assigned whatever the lookup gives, so a SystemLog without a usable String clears an
            // earlier log.
            log = XMLElement::childElementValue("String", child);
            return;
        }
    }
}
