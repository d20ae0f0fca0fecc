/*
 * Builds the JSON the bridge leaves on the broker: a gateway's state, and the discovery configs
 * that tell Home Assistant how to read it. The two halves are tied by names: the value templates
 * pick out signal_dbm and serving, which StateMessage writes, and both take their topics from the
 * same BridgeTopics. Nothing is published here; the caller gets topic and payload pairs.
 */
#include "bridge_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// On one line, with the keys in QJsonObject's sorted order, so equal values give equal bytes
// whatever the order of insertion.
std::string Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// An unknown value stays in the object as null, so a reader finds the key in every state.
QJsonValue OrNull(const std::optional<int>& value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

// TS 27.007 8.5: rssi 0 is -113 dBm, 31 is -51 dBm or more, in steps of 2; 99 is not known.
std::optional<int> Dbm(const std::optional<int>& rssi) {
    // 99 falls out here with all else beyond the scale.
    if (!rssi || *rssi < 0 || *rssi > 31)
        return std::nullopt;
    // For example, rssi 10 gives -113 + 20 = -93 dBm.
    return -113 + 2 * *rssi;
}

// Takes off one leading +, which is a wildcard in MQTT and may not stand in a topic that is
// published to: +4912 becomes 4912.
std::string Digits(const std::string& number) {
    return number.starts_with("+") ? number.substr(1) : number;
}

// What every entity of the modem's device shares.
QJsonObject Entity(const BridgeTopics& topics, const DiscoveredModem& modem,
                   const std::string& node, const std::string& object, const std::string& name) {
    // The same identifiers in each config make Home Assistant gather the entities under one
    // device.
    QJsonObject device{{"identifiers", QJsonArray{Q(node)}},
                       {"name", Q("Telvara " + ModemTopicName(modem.modem))}};
    // An unknown maker or model is left out rather than shown as an empty text.
    if (!modem.manufacturer.empty())
        device.insert("manufacturer", Q(modem.manufacturer));
    if (!modem.model.empty())
        device.insert("model", Q(modem.model));
    // node and object together make the id, such as telvara_COM3_signal, so object must differ
    // among the entities of a modem. Availability is the bridge's own status, not the modem's: a
    // modem not held shows in the connected sensor instead.
    return {{"name", Q(name)},
            {"unique_id", Q(node + "_" + object)},
            {"object_id", Q(node + "_" + object)},
            {"availability_topic", Q(topics.Status())},
            {"payload_available", "online"},
            {"payload_not_available", "offline"},
            {"device", device},
            {"origin", QJsonObject{{"name", "telvara"}}}};
}

// Works on its own copy of object; where both have a key, the value from more replaces it.
QJsonObject With(QJsonObject object, const QJsonObject& more) {
    for (auto it = more.begin(); it != more.end(); ++it) object.insert(it.key(), it.value());
    return object;
}

}  // namespace

RetainedMessage StateMessage(const BridgeTopics& topics, const GatewayState& state) {
    const QJsonObject object{{"modem", Q(state.modem)},
                             {"serving", state.serving},
                             {"signal", OrNull(state.signal)},
                             {"signal_dbm", OrNull(Dbm(state.signal))},
                             {"registration", state.registration.empty()
                                                  ? QJsonValue()
                                                  : QJsonValue(Q(state.registration))},
                             {"queue", state.queue}};
    // The topic has the modem's name made a topic level, while the payload's modem keeps the name
    // as it was given.
    return {topics.State(state.modem), Compact(object)};
}

std::vector<RetainedMessage> DiscoveryMessages(const BridgeTopics& topics,
                                               const std::string& discoveryPrefix,
                                               const DiscoveredModem& modem,
                                               const std::vector<std::string>& notifyNumbers) {
    // The node goes into topics and ids alike, so a change of it would make Home Assistant see new
    // entities beside the retained old ones.
    const std::string node = "telvara_" + ModemTopicName(modem.modem);
    // Home Assistant looks for configs at PREFIX/COMPONENT/NODE/OBJECT/config, for example
    // homeassistant/sensor/telvara_COM3/signal/config.
    const auto topic = [&](const char* component, const std::string& object) {
        return discoveryPrefix + "/" + component + "/" + node + "/" + object + "/config";
    };
    const QString state = Q(topics.State(modem.modem));
    const QString received = Q(topics.Event(modem.modem, "message.received"));
    // The last two entities read the same received event: the sensor keeps the latest, the event
    // entity fires for each. The event_type its template gives must be among its event_types, or
    // Home Assistant does not take it.
    std::vector<RetainedMessage> messages{
        {topic("sensor", "signal"),
         Compact(With(Entity(topics, modem, node, "signal", "Signal"),
                      {{"state_topic", state},
                       {"value_template", "{{ value_json.signal_dbm }}"},
                       {"device_class", "signal_strength"},
                       {"unit_of_measurement", "dBm"},
                       {"state_class", "measurement"},
                       {"entity_category", "diagnostic"}}))},
        {topic("binary_sensor", "connected"),
         Compact(With(Entity(topics, modem, node, "connected", "Connected"),
                      {{"state_topic", state},
                       {"value_template", "{{ 'ON' if value_json.serving else 'OFF' }}"},
                       {"device_class", "connectivity"}}))},
        // The state is short; the whole message, its text too, is in the attributes.
        {topic("sensor", "last_message"),
         Compact(With(Entity(topics, modem, node, "last_message", "Last message"),
                      {{"state_topic", received},
                       {"value_template",
                        "{{ (value_json.data.from ~ ' ' ~ value_json.data.time)[:255] }}"},
                       {"json_attributes_topic", received},
                       {"json_attributes_template", "{{ value_json.data | tojson }}"},
                       {"icon", "mdi:message-text"}}))},
        {topic("event", "message"),
         Compact(With(Entity(topics, modem, node, "message", "Message received"),
                      {{"state_topic", received},
                       {"event_types", QJsonArray{"received"}},
                       {"value_template",
                        "{{ {'event_type': 'received', 'id': value_json.id, 'from': "
                        "value_json.data.from, 'time': value_json.data.time, 'text': "
                        "value_json.data.text, 'parts': value_json.data.parts} | tojson }}"}}))}};
    // The command topic is one that RequestOf reads back as a notify with the number's digits; the
    // name shown to the user keeps the +.
    for (const auto& number : notifyNumbers)
        messages.push_back(
            {topic("notify", "sms_" + Digits(number)),
             Compact(With(Entity(topics, modem, node, "sms_" + Digits(number), "SMS to " + number),
                          {{"command_topic", Q(topics.Notify(modem.modem, number))}}))});
    return messages;
}
