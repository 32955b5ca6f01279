#pragma once
// ConnectionInitializer: starts the server or the connection after the first frame (or when its
// StartServer / ConnectToServer operations are called) and owns the peer's NetHost, which the
// runtime polls once a frame. When the server has started it creates the network object
// (KaveltNetworkTemplate) on every peer; a client that loses its connection destroys its copy.
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/net/NetHost.h"

namespace kv {

class SceneObject;

class ConnectionInitializer : public Behaviour<ConnectionInitializer> {
public:
    SceneObject* KaveltNetworkTemplate = nullptr;
    bool ConnectToServerAtLaunch = false;
    bool StartServerAtLaunch = false;
    std::string ServerIP;
    std::string ServerPassword;  // from a setting or a password file, never from code
    int Port = 0;
    int MaxConnections = 0;
    bool UseNat = false;
    net::NetLimits Limits;

    // The host of this peer while one exists (one peer per process).
    static inline net::NetHost* Host = nullptr;
    // Why this process's last attempt to connect failed; empty while it has not (or has not
    // been made). The command line turns it into the exit code.
    static inline std::string ConnectFailure;

    ConnectionInitializer() = default;
    ConnectionInitializer(const ConnectionInitializer& o);
    ~ConnectionInitializer() override;

    void OnFrame() override;
    void OnDestroyed() override;

    void StartServer();
    void ConnectToServer();

    static void RegisterOperations(Operations<ConnectionInitializer>& ops) {
        ops.Add("StartServer", &ConnectionInitializer::StartServer);
        ops.Add("ConnectToServer", &ConnectionInitializer::ConnectToServer);
    }

private:
    std::unique_ptr<net::NetHost> host_;
    bool launched_ = false;

    net::NetHost& MakeHost();
    void DropHost();
    void OnSpawn(const net::SpawnRecord& record);
    void OnConnectionLost();
};

}  // namespace kv
