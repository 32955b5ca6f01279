/*
 * Builds this process's one NetHost, hangs the game's callbacks on it and runs it as a server or
 * as a client. StartServer and ConnectToServer check the settings first and then both go through
 * MakeHost, which drops an earlier host before making a new one. A started server spawns the
 * network object by the template's name, and OnSpawn answers a spawn record by cloning the
 * template once. Host is a bare pointer to what host_ owns, and other classes reach the network
 * through it, so the two are set and cleared together.
 */
#include "interaction/ConnectionInitializer.h"

#include "core/Engine.h"
#include "interaction/KaveltClient.h"
#include "interaction/KaveltMessages.h"
#include "interaction/KaveltServer.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"

namespace kv {

// Copies the settings only: host_ and launched_ keep their defaults, so a copy owns no host and
// goes through its own launch. A new setting has to be added to this list by hand.
ConnectionInitializer::ConnectionInitializer(const ConnectionInitializer& o)
    : Behaviour(o),
      KaveltNetworkTemplate(o.KaveltNetworkTemplate),
      ConnectToServerAtLaunch(o.ConnectToServerAtLaunch),
      StartServerAtLaunch(o.StartServerAtLaunch),
      ServerIP(o.ServerIP),
      ServerPassword(o.ServerPassword),
      Port(o.Port),
      MaxConnections(o.MaxConnections),
      UseNat(o.UseNat),
      Limits(o.Limits) {}

ConnectionInitializer::~ConnectionInitializer() { DropHost(); }

void ConnectionInitializer::OnFrame() {
    // Launch once, after the first frame, then stay out of the frame.
    if (!launched_) {
        launched_ = true;
        return;
    }
    enabled = false;
    // The server flag wins when both are set.
    if (StartServerAtLaunch) StartServer();
    else if (ConnectToServerAtLaunch) ConnectToServer();
}

void ConnectionInitializer::OnDestroyed() { DropHost(); }

void ConnectionInitializer::DropHost() {
    if (!host_) return;
    // The runtime holds a bare pointer to the host, so it has to let go before the reset below
    // frees it. There may be no runtime left when the destructor gets here.
    if (Runtime* rt = Runtime::CurrentOrNull()) rt->RemoveService(host_.get());
    // Another instance may have put its own host here since; that one stays.
    if (Host == host_.get()) Host = nullptr;
    host_.reset();
}

net::NetHost& ConnectionInitializer::MakeHost() {
    DropHost();
    // The size limits in the table come from the chunk side length as it is now; a later change of
    // it does not reach this host.
    host_ = std::make_unique<net::NetHost>(KaveltMessageTable(Engine::ChunkSideLength));
    host_->limits = Limits;
    Host = host_.get();
    Runtime::Current().AddService(host_.get());
    host_->onSpawn = [this](const net::SpawnRecord& r) { OnSpawn(r); };
    // The network object is looked up at each call, because it can come and go while the host
    // lives.
    host_->onPlayerConnected = [](net::PlayerId p) {
        if (auto* s = Engine::KaveltNetwork ? Engine::KaveltNetwork->GetComponent<KaveltServer>() : nullptr)
            s->OnPlayerConnected(p);
    };
    host_->onPlayerDisconnected = [](net::PlayerId p) {
        if (auto* s = Engine::KaveltNetwork ? Engine::KaveltNetwork->GetComponent<KaveltServer>() : nullptr)
            s->OnPlayerDisconnected(p);
    };
    host_->onConnectedToServer = [] { KaveltClient::OnConnectedToServer(); };
    host_->onConnectionLost = [this](const std::string&) { OnConnectionLost(); };
    host_->onConnectFailed = [](const std::string& reason) { ConnectFailure = reason; };
    return *host_;
}

void ConnectionInitializer::StartServer() {
    if (!KaveltNetworkTemplate) {
        Log::Error("ConnectionInitializer: No network object template is set; the server does not start.");
        return;
    }
    if (UseNat) Log::Warning("ConnectionInitializer: NAT punch-through is not supported; the server only listens on its port.");
    net::NetHost& host = MakeHost();
    const std::string templateName = KaveltNetworkTemplate->name;
    const glm::vec3 position = transform().position();
    const glm::quat rotation = transform().rotation();
    // Name and pose are captured by value, since the callback can outlive this call. It has to be
    // in place before the host is started below.
    host.onServerStarted = [&host, templateName, position, rotation] {
        host.SpawnEverywhere({templateName, position, rotation, 0});
    };
    net::ServerOptions options;
    options.port = Port;
    options.maxConnections = MaxConnections;
    options.password = ServerPassword;
    // After a failed start Host is null again, so nobody takes this peer for a server.
    if (!host.StartServer(options)) DropHost();
}

void ConnectionInitializer::ConnectToServer() {
    // A reason left from an earlier attempt must not pass for this one's.
    ConnectFailure.clear();
    if (!KaveltNetworkTemplate) {
        Log::Error("ConnectionInitializer: No network object template is set; not connecting.");
        ConnectFailure = "no network object template is set";
        return;
    }
    if (ServerPassword.empty()) {
        Log::Error("ConnectionInitializer: No password is set; not connecting to " + ServerIP + ".");
        ConnectFailure = "no password is set";
        return;
    }
    MakeHost().Connect(ServerIP, Port, ServerPassword);
}

void ConnectionInitializer::OnSpawn(const net::SpawnRecord& record) {
    if (!KaveltNetworkTemplate || record.name != KaveltNetworkTemplate->name) {
        Log::Error("ConnectionInitializer: The server created \"" + record.name + "\", which this game does not know.");
        return;
    }
    if (Engine::KaveltNetwork) {
        Log::Warning("ConnectionInitializer: A second network object was asked for; the first stays.");
        return;
    }
    Clone(*KaveltNetworkTemplate, record.position, record.rotation);
}

void ConnectionInitializer::OnConnectionLost() {
    if (SceneObject* net = Engine::KaveltNetwork) {
        // Block actions from now on see no network object.
        Engine::KaveltNetwork = nullptr;
        Destroy(net);
    }
}

}  // namespace kv
