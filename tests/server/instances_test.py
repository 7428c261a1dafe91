#!/usr/bin/env python3
"""Two instances of the real pulvano-services sharing one PostgreSQL database (a scratch server this test
starts in a temporary folder): an identity signed in on the first fetches remote values and posts events
on the second, and `kill -9` of either instance while clients flood both loses no event whose batch was
acknowledged. Fails when PostgreSQL cannot start.

usage: instances_test.py SERVICES_BINARY SOURCE_DIR SCRATCH_DIR
"""
import json, os, random, shutil, sys, threading, time, unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_support import ScratchPostgres, Server, request  # noqa: E402

SERVER, SOURCE, SCRATCH = sys.argv[1:4]
SEED = int(os.environ.get("PULVANO_TEST_SEED", random.randrange(1 << 30)))
print(f"seed {SEED} (PULVANO_TEST_SEED)", flush=True)
# High quotas: the flood comes from one address and is not what is tested here.
OPTIONS = ("--batches-per-address", "1000000", "--batches-per-identity", "1000000", "--kilobytes-per-identity",
           "1000000", "--kilobytes-per-address", "1000000", "--signins-per-address", "1000")


class TwoInstancesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(SCRATCH, ignore_errors=True)
        cls.pg = ScratchPostgres(SOURCE)

    @classmethod
    def tearDownClass(cls):
        cls.pg.stop(SOURCE)

    def start(self, name):
        data = os.path.join(SCRATCH, name)
        os.makedirs(data, exist_ok=True)
        with open(os.path.join(data, "remote-config.json"), "w") as f:
            json.dump({"AppVersion": "1.2"}, f)
        return Server(SERVER, data, "--database", self.pg.url, *OPTIONS)

    def test_an_identity_from_one_instance_is_known_to_the_other(self):
        first, second = self.start("one"), self.start("two")
        try:
            status, _, body = request(first.port, "POST", "/auth/anonymous", b"{}")
            self.assertEqual(status, 200)
            token = json.loads(body)["token"]
            auth = {"Authorization": "Bearer " + token}
            status, _, body = request(second.port, "POST", "/remote-config/fetch", b"{}", auth)
            self.assertEqual((status, json.loads(body)["values"]), (200, {"AppVersion": "1.2"}))
            batch = json.dumps({"events": [{"id": "shared-1", "name": "runStarted", "time": "t", "session": "s"}]})
            status, _, body = request(second.port, "POST", "/analytics/events", batch.encode(), auth)
            self.assertEqual((status, json.loads(body)["stored"]), (200, 1))
            # The same batch sent again to the first instance is known there too: stored once.
            status, _, body = request(first.port, "POST", "/analytics/events", batch.encode(), auth)
            self.assertEqual((status, json.loads(body)["stored"]), (200, 0))
            self.assertEqual(self.pg.sql("SELECT count(*) FROM events WHERE event_id = 'shared-1'"), "1")
        finally:
            first.stop()
            second.stop()

    def test_killing_either_instance_during_a_flood_loses_no_acknowledged_event(self):
        rng = random.Random(SEED)
        instances = [self.start("flood-a"), self.start("flood-b")]
        status, _, body = request(instances[0].port, "POST", "/auth/anonymous", b"{}")
        self.assertEqual(status, 200)
        auth = {"Authorization": "Bearer " + json.loads(body)["token"]}
        acknowledged, lock, running = set(), threading.Lock(), [True]
        counter = iter(range(1 << 30))

        def flood(worker):
            while running[0]:
                ids = [f"w{worker}-{next(counter)}" for _ in range(10)]
                batch = json.dumps({"events": [{"id": i, "name": "padHit", "time": "t", "session": "s"}
                                               for i in ids]}).encode()
                target = instances[(worker + len(ids[0])) % 2]
                try:
                    status, _, _ = request(target.port, "POST", "/analytics/events", batch, auth, timeout=10)
                except OSError:
                    continue  # the instance was killed mid-request: nothing was acknowledged
                if status == 200:
                    with lock:
                        acknowledged.update(ids)

        threads = [threading.Thread(target=flood, args=(w,)) for w in range(6)]
        for t in threads:
            t.start()
        try:
            for round_ in range(4):
                time.sleep(0.3 + rng.random() * 0.4)
                victim = round_ % 2 if round_ < 2 else rng.randrange(2)  # each at least once
                instances[victim].kill()
                time.sleep(0.2)
                instances[victim] = self.start(f"flood-{round_}-{victim}")
            time.sleep(0.5)
        finally:
            running[0] = False
            for t in threads:
                t.join(timeout=60)
            for s in instances:
                s.stop()
        self.assertGreater(len(acknowledged), 100, "the flood was acknowledged at all")
        stored = set(self.pg.sql("SELECT event_id FROM events WHERE event_id LIKE 'w%'").split())
        lost = acknowledged - stored
        self.assertEqual(lost, set(), f"{len(lost)} acknowledged events are missing")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
