"""The upgraders as programs: version-1 files built byte by byte here are taken
by upgrade2 to version 2 and by upgrade3 to version 3; the converted bytes,
the backups and the messages are checked, and brindle then works with the
converted configuration and database."""
import os
import struct
import subprocess

from harness import BIN, run
from records import config, echo, node, text

UPGRADE2 = os.path.join(os.path.dirname(BIN), "upgrade2")
UPGRADE3 = os.path.join(os.path.dirname(BIN), "upgrade3")


def upgrade(program, args, cwd):
    assert os.path.exists(program), "%s is not built beside brindle" % program
    return subprocess.run([program] + list(args), cwd=cwd, capture_output=True, timeout=30)


def put_text(buf, offset, width, value):
    buf[offset:offset + width] = text(value, width)


def put_address(buf, offset, zone, net, node, point=0, domain=""):
    """A version-1 NetAddress: domain[50], then zone, net, node, point."""
    put_text(buf, offset, 50, domain)
    struct.pack_into("<4H", buf, offset + 50, zone, net, node, point)


def v1_echo(tag, moderator="Tom Achterberg", comod="", password="bramble", status=0):
    e = bytearray(2000)
    put_text(e, 0, 36, tag)
    put_text(e, 36, 56, "Keeping and caring for hedgehogs")
    put_text(e, 92, 1024, "Everything about hedgehogs.")
    put_text(e, 1116, 26, "No adverts")
    put_text(e, 1142, 36, "Wendy Marlowe")
    put_address(e, 1178, 2, 250, 117, 0, "fidonet")
    put_text(e, 1236, 36, moderator)
    put_address(e, 1272, 2, 280, 33)
    put_text(e, 1330, 36, comod)
    put_address(e, 1366, 1, 343, 9, 2)
    put_text(e, 1518, 36, password)
    struct.pack_into("<b", e, 1554, status)
    struct.pack_into("<hbb", e, 1555, 1997, 12, 4)   # creation: year, day, month
    struct.pack_into("<hbb", e, 1559, 2026, 1, 9)    # update
    struct.pack_into("<ib", e, 1563, 130, 3)         # traffic, TrafficPeriod
    put_text(e, 1568, 36, "FidoNet")
    put_text(e, 1604, 6, "PETS")
    put_text(e, 1610, 56, "Zone 2 backbone")
    put_text(e, 1666, 36, "No gates")
    struct.pack_into("<i", e, 1702, 42)
    put_text(e, 1706, 14, "HEDGEHOG.RUL")
    put_text(e, 1720, 9, "HEDGEKEY")
    put_text(e, 1729, 60, "oldpass")                # dropped
    put_text(e, 1848, 35, "Forwarder")              # dropped
    struct.pack_into("<B", e, 1941, 0x08)           # RestFlag
    e[1942:2000] = b"w" * 58                         # wings, dropped
    return bytes(e)


def v1_config(database="ECHOES.DAT"):
    c = bytearray(3603)
    c[0] = 1
    put_text(c, 1, 35, "wendy@marlowe.example")
    put_address(c, 36, 2, 250, 117)
    struct.pack_into("<5B3H", c, 94, 0x01, 0, 0, 0x05, 0, 0, 365, 180)
    c[105:107] = b"yn"                               # bools, dropped
    put_text(c, 108, 66, "MAIL\\")
    put_text(c, 306, 80, database)
    put_text(c, 386, 80, "BRINDLE.LOG")
    put_text(c, 1026, 36, "ECHO_NEWS")
    put_text(c, 1064, 65, "Marlowe Point")
    put_text(c, 1195, 66, "RULES\\")
    put_text(c, 1261, 35, "FERNHOLM")
    put_address(c, 1296, 2, 2, 10)
    put_text(c, 1354, 35, "wendy@marlowe.example")
    put_address(c, 1389, 2, 250, 117)
    put_text(c, 1447, 35, "process")                # dropped
    return bytes(c)


def v3_expected_echo(tag, moderator="Tom Achterberg", moderator_email="", comod="",
                     password="bramble", status=0, traffic_period=0):
    mods = [node(moderator, moderator_email, 2, 280, 33), node(comod, "", 1, 343, 9, 2)]
    return echo(
        tag, "Keeping and caring for hedgehogs", "No adverts",
        msgr=node("Wendy Marlowe", "", 2, 250, 117, 0, "fidonet"), mods=mods,
        restflag=0x08, status=status, created=(1997, 4, 12), updated=(2026, 9, 1), nodes=42,
        traffic=130, traffic_period=traffic_period, origin="FidoNet", group="PETS",
        distribution="Zone 2 backbone", gates="No gates", rulefile="HEDGEHOG.RUL",
        key="HEDGEKEY", password=password, desc="Everything about hedgehogs.")


def test_version_1_to_3_in_two_steps(tmp_path):
    old_db = v1_echo("HEDGEHOG_CARE") + v1_echo("ANN_ECHO", moderator="ann@example.org",
                                                 comod="Rosa Quintero", status=1)
    old_cfg = v1_config()
    (tmp_path / "ECHOES.DAT").write_bytes(old_db)
    (tmp_path / "BRINDLE.CFG").write_bytes(old_cfg)

    res = upgrade(UPGRADE2, ["brindle"], tmp_path)
    assert res.returncode == 0
    assert res.stdout == (b"\nConverting configuration file to version 2"
                          b"\nSaving backup of version 1 as BRINDLE.V1C"
                          b"\nConverting database ECHOES.DAT to version 2"
                          b"\nSaving backup of version 1 as TALWORTH.V1D")
    v2_cfg = (tmp_path / "BRINDLE.CFG").read_bytes()
    v2_db = (tmp_path / "ECHOES.DAT").read_bytes()
    assert len(v2_cfg) == 3528 and v2_cfg[0] == 2
    assert v2_cfg[281:292] == b"ECHOES.DAT\0"          # database
    assert v2_cfg[1372:3528] == b"\0" * 2156           # nothing kept past SubmitFrom
    assert len(v2_db) == 2 * 2001 and v2_db[0] == 2 and v2_db[2001] == 2
    assert v2_db[249:263] == b"Tom Achterberg"         # Mod entry 0
    assert v2_db[854:890] == b"\0" * 36                # deletion and space
    assert (tmp_path / "BRINDLE.V1C").read_bytes() == old_cfg
    assert (tmp_path / "TALWORTH.V1D").read_bytes() == old_db

    # Running upgrade2 again finds version 2 and says only that.
    res = upgrade(UPGRADE2, ["ECHOES.DAT"], tmp_path)
    assert (res.returncode, res.stdout) == (0, b"This is already a version 2 database")

    res = upgrade(UPGRADE3, ["BRINDLE"], tmp_path)
    assert res.returncode == 0
    assert res.stdout == (b"\nConverting configuration file to version 3"
                          b"\nSaving backup of version 2 as BRINDLE.V2C"
                          b"\nConverting database ECHOES.DAT to version 3"
                          b"\nSaving backup of version 2 as TALWORTH.V2D")
    assert (tmp_path / "BRINDLE.V2C").read_bytes() == v2_cfg
    assert (tmp_path / "TALWORTH.V2D").read_bytes() == v2_db
    assert (tmp_path / "TALWORTH.V1D").read_bytes() == old_db

    new_db = (tmp_path / "ECHOES.DAT").read_bytes()
    assert new_db == (
        v3_expected_echo("HEDGEHOG_CARE", traffic_period=3) +
        v3_expected_echo("ANN_ECHO", moderator="ann@example.org",
                         moderator_email="ann@example.org", comod="Rosa Quintero", status=1,
                         traffic_period=3))
    # A few fields at their version-3 offsets, spelt out.
    second = new_db[2481:]
    assert second[0] == 3 and second[1:10] == b"ANN_ECHO\0"
    assert second[329:344] == b"ann@example.org"      # Mod 0 name
    assert second[365:380] == b"ann@example.org"      # Mod 0 e-mail
    assert second[1070] == 1                           # ActiveStatus
    assert second[1298:1306] == b"bramble\0"           # password
    assert second[1370:1397] == b"Everything about hedgehogs."

    moderator = node("wendy@marlowe.example", "wendy@marlowe.example", 2, 250, 117)
    assert (tmp_path / "BRINDLE.CFG").read_bytes() == config(
        listkeeper=moderator, otherlistkeeper=node("FERNHOLM", "", 2, 2, 10),
        submitfrom=moderator, database="ECHOES.DAT", logfile="BRINDLE.LOG", mailpath="MAIL\\",
        rulepath="RULES\\", defbit=0x01, replybit=0x05, purge_period=365, update_period=180,
        ann_areatag="ECHO_NEWS", originline="Marlowe Point", size=4501)

    res = upgrade(UPGRADE3, ["echoes.dat"], tmp_path)
    assert (res.returncode, res.stdout) == (0, b"\nThis is already a version 3 database")
    assert sorted(os.listdir(tmp_path)) == ["BRINDLE.CFG", "BRINDLE.V1C", "BRINDLE.V2C",
                                            "ECHOES.DAT", "TALWORTH.V1D", "TALWORTH.V2D"]

    # brindle takes the converted files as its own.
    for sub in ("MAIL", "RULES"):
        (tmp_path / sub).mkdir()
    res = run(["LIST"], cwd=tmp_path)
    assert res.returncode == 0, res.stdout
    assert b"HEDGEHOG_CARE" in res.stdout and b"ANN_ECHO" in res.stdout
    assert b"upgrade" not in res.stdout


def test_list_keeper_files_and_an_existing_backup(tmp_path):
    (tmp_path / "TALWORTH.CFG").write_bytes(v1_config("ONE.DAT"))
    (tmp_path / "ONE.DAT").write_bytes(v1_echo("ONE"))
    (tmp_path / "TWO.DAT").write_bytes(v1_echo("TWO"))
    group = bytearray(512)
    put_text(group, 389, 21, "ABCDEFGHIJKLMNOPQRST")  # 20 characters
    (tmp_path / "TALWORTH.GRP").write_bytes(bytes(group))

    res = upgrade(UPGRADE2, [], tmp_path)
    assert res.stdout.endswith(b"\nSaving backup of version 1 as TALWORTH.V1D")
    res = upgrade(UPGRADE2, ["TWO.DAT"], tmp_path)
    assert res.returncode == 0
    assert res.stdout == (b"\nConverting database TWO.DAT to version 2"
                          b"\nSaving backup of version 1 as TALWORTH.V1D"
                          b"\nBackup file already created - \nDelete or rename TALWORTH.V1D")
    assert (tmp_path / "TWO.DAT").read_bytes() == v1_echo("TWO")

    res = upgrade(UPGRADE2, ["Groups"], tmp_path)
    assert res.stdout == (b"\nConverting group database to version 2"
                          b"\nSaving backup of version 1 as TALWORTH.V1G")
    v2_group = (tmp_path / "TALWORTH.GRP").read_bytes()
    assert len(v2_group) == 1779 and v2_group[1:19] == b"ABCDEFGHIJKLMNOPQ\0"

    res = upgrade(UPGRADE3, ["groups"], tmp_path)
    assert res.stdout == (b"\nConverting group database to version 3"
                          b"\nSaving backup of version 2 as TALWORTH.V2G")
    v3_group = (tmp_path / "TALWORTH.GRP").read_bytes()
    assert len(v3_group) == 2099 and v3_group[0] == 3
    assert v3_group[1:19] == b"ABCDEFGHIJKLMNOPQ\0"

    res = upgrade(UPGRADE3, [], tmp_path)
    assert res.stdout == (b"\nConverting configuration file to version 3"
                          b"\nSaving backup of version 2 as TALWORTH.V2C"
                          b"\nConverting database ONE.DAT to version 3"
                          b"\nSaving backup of version 2 as TALWORTH.V2D")
    assert len((tmp_path / "TALWORTH.CFG").read_bytes()) == 4501
    # upgrade2 refuses what upgrade3 has converted.
    res = upgrade(UPGRADE2, ["ONE.DAT"], tmp_path)
    assert res.stdout == b"This is already a version 3 database"
    assert len((tmp_path / "ONE.DAT").read_bytes()) == 2481


def test_missing_file_is_reported_with_status_1(tmp_path):
    for program, name in ((UPGRADE2, b"TALWORTH.CFG"), (UPGRADE3, b"TALWORTH.CFG")):
        res = upgrade(program, [], tmp_path)
        assert res.returncode == 1
        assert res.stdout == b"\nCan't open " + name + b": No such file or directory"
    assert os.listdir(tmp_path) == []
